#!/usr/bin/env perl
# Shows that check_app_layers.pl catches each rule, on small trees built here:
# an include that runs upward, a top-level folder in no layer, two folders
# including each other, a folder of 41 sources; and that it passes a tree
# that keeps the rules (with includes beside the file, from the root, and
# downward across layers). Usage: check_app_layers_selftest.pl <checker>
use strict;
use warnings;
use File::Path qw(make_path);
use File::Temp qw(tempdir);

my ($checker) = @ARGV;
die "usage: $0 <checker>\n" unless $checker;
my @layers = ('core=core,utils', 'models=models', 'api=api', 'main=main');

sub tree {
    my (%files) = @_;
    my $root = tempdir(CLEANUP => 1);
    for my $path (keys %files) {
        (my $dir = "$root/$path") =~ s{/[^/]+\z}{};
        make_path($dir);
        open(my $fh, '>', "$root/$path") or die "$root/$path: $!\n";
        print $fh $files{$path};
        close $fh;
    }
    return $root;
}

sub inc { return join '', map { "#include \"$_\"\n" } @_; }

my @cases = (
    ['a tree that keeps the rules', undef, tree(
        'core/json/decoders.h' => '',
        'core/json/decoders.cpp' => inc('decoders.h'),
        'utils/guard.h' => inc('app/core/json/decoders.h'),
        'models/user/user.cpp' => inc('app/core/json/decoders.h', 'app/utils/guard.h', 'user.h'),
        'models/user/user.h' => inc('framework/json/json.h'),
        'api/client/client.cpp' => inc('app/models/user/user.h', '../mine/mine.h'),
        'api/mine/mine.h' => '',
        'main/root.cpp' => inc('app/api/client/client.h'),
    )],
    ['an include that runs upward', 'upward-include', tree(
        'models/user/user.cpp' => inc('app/api/client/client.h'),
        'api/client/client.h' => '',
    )],
    ['an upward include written relative to the file', 'upward-include', tree(
        'core/theme.cpp' => inc('../main/root.h'),
        'main/root.h' => '',
    )],
    ['a folder in no layer', 'no-layer', tree(
        'widgets/button.cpp' => '',
    )],
    ['two folders including each other', 'include-loop', tree(
        'api/client/client.cpp' => inc('app/api/companion/gate.h'),
        'api/companion/gate.h' => inc('app/api/client/client.h'),
        'api/client/client.h' => '',
    )],
    ['a loop round three folders', 'include-loop', tree(
        'api/a/a.h' => inc('app/api/b/b.h'),
        'api/b/b.h' => inc('app/api/c/c.h'),
        'api/c/c.h' => inc('app/api/a/a.h'),
    )],
    ['a folder of 41 sources', 'folder-size', tree(
        map { ("core/kit/file$_.h" => '') } 1 .. 41,
    )],
);

my $failures = 0;
for my $case (@cases) {
    my ($name, $rule, $root) = @$case;
    my $output = `perl "$checker" --app "$root" --layers @layers 2>&1`;
    my $status = $? >> 8;
    my $ok = defined $rule ? ($status == 1 && $output =~ /\b\Q$rule\E:/)
                           : ($status == 0 && $output eq '');
    ++$failures unless $ok;
    printf "%s %s%s\n", $ok ? 'ok  ' : 'FAIL', $name, defined $rule ? " ($rule)" : '';
    print map { "    $_\n" } split /\n/, $output if !$ok || defined $rule;
}
exit($failures ? 1 : 0);
