# What the checks of app/ share: C++ sources read as text with comments,
# literals and preprocessor lines blanked out, and the files an argument list
# names.
package SourceText;
use strict;
use warnings;
use Exporter 'import';
use File::Find;

our @EXPORT_OK = qw(strip_source line_of read_stripped sources_of);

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

# The file's text, stripped.
sub read_stripped {
    my ($file) = @_;
    open(my $fh, '<', $file) or die "$file: $!\n";
    my $text = strip_source(do { local $/; <$fh> });
    close $fh;
    return $text;
}

# The .h and .cpp files under the directories given, and the files given, sorted.
sub sources_of {
    my @files;
    for my $arg (@_) {
        if (-d $arg) {
            find({ no_chdir => 1,
                   wanted => sub { push @files, $File::Find::name if /\.(?:h|cpp)$/ } }, $arg);
        } elsif (-f $arg) {
            push @files, $arg;
        } else {
            die "$arg: no such file or directory\n";
        }
    }
    return sort @files;
}

1;
