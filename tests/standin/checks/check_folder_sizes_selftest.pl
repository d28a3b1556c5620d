#!/usr/bin/env perl
# Shows that check_folder_sizes.pl refuses a folder of 41 sources, wherever it
# sits under a root and whichever root it is under, naming that folder, and
# passes folders of 40 with other files beside them.
# Usage: check_folder_sizes_selftest.pl <checker>
use strict;
use warnings;
use File::Path qw(make_path);
use File::Temp qw(tempdir);

my ($checker) = @ARGV;
die "usage: $0 <checker>\n" unless $checker;

# A root with `count` sources in each named folder (half headers); every
# folder also holds files that are not sources.
sub tree {
    my (%counts) = @_;
    my $root = tempdir(CLEANUP => 1);
    for my $folder (keys %counts) {
        my $dir = $folder eq '.' ? $root : "$root/$folder";
        make_path($dir);
        for my $i (1 .. $counts{$folder}) {
            my $name = sprintf('file_%02d.%s', $i, $i % 2 ? 'cpp' : 'h');
            open(my $fh, '>', "$dir/$name") or die "$dir/$name: $!\n";
            close $fh;
        }
        for my $other ('CMakeLists.txt', 'notes.md', 'page.html') {
            open(my $fh, '>', "$dir/$other") or die "$dir/$other: $!\n";
            close $fh;
        }
    }
    return $root;
}

my $small = tree('.' => 6, 'http' => 28);
my @cases = (
    ['folders of 40 and fewer', undef, [tree('.' => 40, 'companion' => 40, 'companion/endpoints' => 40)]],
    ['a top folder of 41', '.', [tree('.' => 41, 'account' => 3)]],
    ['a nested folder of 41', 'companion/endpoints', [tree('companion' => 36, 'companion/endpoints' => 41)]],
    ['41 under the second root', 'e2e', [$small, tree('e2e' => 41)]],
);

my $failures = 0;
for my $case (@cases) {
    my ($name, $folder, $roots) = @$case;
    my $stamp = tempdir(CLEANUP => 1) . '/stamp';
    my $output = `perl $checker --stamp $stamp @$roots 2>&1`;
    my $status = $? >> 8;
    my $ok;
    if (defined $folder) {
        my $path = $folder eq '.' ? $roots->[-1] : "$roots->[-1]/$folder";
        $ok = $status == 1 && !-e $stamp && $output =~ /^\Q$path\E: folder-size: 41 sources/m
              && ($output =~ tr/\n//) == 1;
    } else {
        $ok = $status == 0 && -e $stamp && $output eq '';
    }
    print(($ok ? 'ok' : 'FAILED') . ": $name\n");
    print "  exit $status, output:\n$output" unless $ok;
    ++$failures unless $ok;
}
exit($failures ? 1 : 0);
