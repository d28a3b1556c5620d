#!/usr/bin/env perl
# Checks C++ sources of app/ against the rule that text from outside (the
# service, other users) is shown as plain text, never as markup. A QLabel in
# Qt's default Qt::AutoText reads "<img src=...>" in a nickname as HTML and
# reads the file; so:
#   bare-label      a QLabel made or derived from directly, not an OrvatLabel
#                   (app/components/common/text/orvat_label.h), which is plain
#                   unless asked
#   markup-format   setTextFormat with anything but Qt::PlainText; markup the
#                   app builds from escaped parts goes through useBuiltMarkup()
#   static-text     QStaticText, which also guesses at markup (Qt::AutoText)
# The kit's own label files are exempt.
# Usage: check_plain_text.pl <file or directory>...
# Prints one line per violation (file:line: rule: detail); exits 1 if any.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use SourceText qw(line_of read_stripped sources_of);

my $KIT = qr{components/common/text/orvat_label\.(?:h|cpp)\z};
my @violations;

my @RULES = (
    ['bare-label', qr/\bnew\s+QLabel\b/, 'make an OrvatLabel'],
    ['bare-label', qr/\b(?:public|protected|private)\s+QLabel\b/, 'derive from OrvatLabel'],
    ['bare-label', qr/\bmake_(?:unique|shared)\s*<\s*QLabel\s*>/, 'make an OrvatLabel'],
    ['bare-label', qr/(?<![\w:])QLabel\s+(?!\*|&)\w+\s*[({;=]/, 'make an OrvatLabel'],
    ['bare-label', qr/(?<![\w:>])QLabel\s*[({]/, 'make an OrvatLabel'],
    ['markup-format', qr/\bsetTextFormat\s*\((?!\s*Qt\s*::\s*PlainText\s*\))/,
     'labels stay plain; useBuiltMarkup() for markup built from escaped parts'],
    ['static-text', qr/\bQStaticText\b/, 'draw the text with QPainter::drawText or a QTextLayout'],
);

sub check_file {
    my ($file) = @_;
    return if $file =~ $KIT;
    my $text = read_stripped($file);
    for my $rule (@RULES) {
        my ($name, $pattern, $advice) = @$rule;
        while ($text =~ /$pattern/g) {
            my $at = $-[0];
            (my $shown = substr($text, $at, $+[0] - $at)) =~ s/\s+/ /g;
            push @violations, "$file:" . line_of($text, $at) . ": $name: '$shown'; $advice";
        }
    }
}

my @files = sources_of(@ARGV);
die "usage: $0 <file or directory>...\n" unless @files;
check_file($_) for @files;
print "$_\n" for @violations;
exit(@violations ? 1 : 0);
