#!/usr/bin/env perl
# Refuses a folder with more sources than FolderSizes.pm allows (the size app/
# keeps) under each root given (the stand-in and the trees of its tests).
# Usage: check_folder_sizes.pl [--stamp <file>] <root>...
# Prints one line per folder over the size; exits 1 if any, else touches the
# stamp.
use strict;
use warnings;
use File::Find;
use FindBin;
use Getopt::Long;
use lib $FindBin::Bin;
use FolderSizes qw(is_source folder_size_findings);

my $stamp;
GetOptions('stamp=s' => \$stamp) or die "usage: $0 [--stamp <file>] <root>...\n";
die "usage: $0 [--stamp <file>] <root>...\n" unless @ARGV;

my %sources_in;
for my $root (@ARGV) {
    die "$root: not a folder\n" unless -d $root;
    find({ no_chdir => 1, wanted => sub {
        ++$sources_in{$File::Find::dir} if is_source($_) && -f $_;
    } }, $root);
}

my @findings = folder_size_findings(\%sources_in, '');
if (@findings) {
    print STDERR "$_\n" for @findings;
    exit 1;
}
if ($stamp) {
    open(my $out, '>', $stamp) or die "$stamp: $!\n";
    close $out;
}
exit 0;
