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
use File::Find;

my $KIT = qr{components/common/text/orvat_label\.(?:h|cpp)\z};
my @violations;

# Comments, literals and preprocessor lines become spaces; newlines stay, so
# offsets keep their line numbers.
sub blank { my ($s) = @_; $s =~ s/[^\n]/ /g; return $s; }

sub strip_source {
    my ($text) = @_;
    my $out = '';
    pos($text) = 0;
    while (pos($text) < length $text) {
        if    ($text =~ /\G(\/\/[^\n]*)/gc)                         { $out .= blank($1); }
        elsif ($text =~ /\G(\/\*.*?\*\/)/gcs)                       { $out .= blank($1); }
        elsif ($text =~ /\G(R"([^(\s]*)\(.*?\)\2")/gcs)             { $out .= blank($1); }
        elsif ($text =~ /\G("(?:[^"\\\n]|\\.)*")/gc)                { $out .= blank($1); }
        elsif ($text =~ /\G('(?:[^'\\\n]|\\.)*')/gc)                { $out .= blank($1); }
        elsif ($text =~ /\G((?<![^\n])[ \t]*#(?:[^\n\\]|\\.)*)/gcs) { $out .= blank($1); }
        elsif ($text =~ /\G(\w+|\s+|.)/gcs)                         { $out .= $1; }
    }
    return $out;
}

sub line_of {
    my ($text, $offset) = @_;
    return 1 + (substr($text, 0, $offset) =~ tr/\n//);
}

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
    open(my $fh, '<', $file) or die "$file: $!\n";
    my $text = strip_source(do { local $/; <$fh> });
    close $fh;
    for my $rule (@RULES) {
        my ($name, $pattern, $advice) = @$rule;
        while ($text =~ /$pattern/g) {
            my $at = $-[0];
            (my $shown = substr($text, $at, $+[0] - $at)) =~ s/\s+/ /g;
            push @violations, "$file:" . line_of($text, $at) . ": $name: '$shown'; $advice";
        }
    }
}

my @files;
for my $arg (@ARGV) {
    if (-d $arg) {
        find({ no_chdir => 1, wanted => sub { push @files, $File::Find::name if /\.(?:h|cpp)$/ } },
             $arg);
    } elsif (-f $arg) {
        push @files, $arg;
    } else {
        die "$arg: no such file or directory\n";
    }
}
die "usage: $0 <file or directory>...\n" unless @files;
check_file($_) for sort @files;
print "$_\n" for @violations;
exit(@violations ? 1 : 0);
