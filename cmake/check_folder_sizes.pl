#!/usr/bin/env perl
# Refuses a folder with more than 40 sources (.h and .cpp), the size app/
# keeps, under each root given (the stand-in and the trees of its tests).
# Usage: check_folder_sizes.pl [--stamp <file>] <root>...
# Prints one line per folder over the size; exits 1 if any, else touches the
# stamp.
use strict;
use warnings;
use File::Find;
use Getopt::Long;

my $MAX_SOURCES = 40;

my $stamp;
GetOptions('stamp=s' => \$stamp) or die "usage: $0 [--stamp <file>] <root>...\n";
die "usage: $0 [--stamp <file>] <root>...\n" unless @ARGV;

my %sources_in;
for my $root (@ARGV) {
    die "$root: not a folder\n" unless -d $root;
    find({ no_chdir => 1, wanted => sub {
        ++$sources_in{$File::Find::dir} if /\.(?:h|cpp)\z/ && -f $_;
    } }, $root);
}

my @findings = map { "$_: folder-size: $sources_in{$_} sources, more than $MAX_SOURCES;"
                     . " split it into folders by area or kind" }
               grep { $sources_in{$_} > $MAX_SOURCES } sort keys %sources_in;
if (@findings) {
    print STDERR "$_\n" for @findings;
    exit 1;
}
if ($stamp) {
    open(my $out, '>', $stamp) or die "$stamp: $!\n";
    close $out;
}
exit 0;
