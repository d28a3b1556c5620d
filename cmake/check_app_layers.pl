#!/usr/bin/env perl
# Checks the structure of the application module (app/):
#   upward-include   a file includes a folder of a layer above its own
#   no-layer         a top-level folder that belongs to no layer
#   include-loop     folders that include each other, directly or round a loop
#   folder-size      a folder with more than 40 sources (.h and .cpp)
# Usage: check_app_layers.pl --app <dir> --layers <layer>=<folder>,<folder> ...
#                            [--stamp <file>] [--only <rule>,...]
# Layers are given bottom first. Prints one line per finding; exits 1 if any,
# else touches the stamp.
use strict;
use warnings;
use File::Find;
use FindBin;
use Getopt::Long;
use lib $FindBin::Bin;
use FolderSizes qw(is_source folder_size_findings);

my ($app, $stamp, $only, @layer_args);
GetOptions('app=s' => \$app, 'stamp=s' => \$stamp, 'only=s' => \$only,
           'layers=s{1,}' => \@layer_args)
    or die "usage: $0 --app <dir> --layers <layer>=<folder>,... [--stamp <file>]\n";
die "usage: $0 --app <dir> --layers <layer>=<folder>,... [--stamp <file>]\n"
    unless $app && @layer_args;
$app =~ s{/+\z}{};

# Folder -> (layer name, index).
my (%layer_of, %index_of, @layer_names);
for my $arg (@layer_args) {
    my ($layer, $folders) = split /=/, $arg, 2;
    die "bad layer '$arg'\n" unless defined $folders;
    push @layer_names, $layer;
    for my $folder (split /,/, $folders) {
        $layer_of{$folder} = $layer;
        $index_of{$folder} = $#layer_names;
    }
}

my @files;
find({ no_chdir => 1, wanted => sub { push @files, $_ if is_source($_) && -f $_ } }, $app);
@files = sort map { (my $relative = $_) =~ s{^\Q$app\E/+}{}; $relative } @files;
my %exists = map { $_ => 1 } @files;

my @findings;
my %sources_in;   # folder -> count
my %edges;        # folder -> folder -> "file:line"

sub top_of { my ($path) = @_; return (split m{/}, $path)[0]; }
sub dir_of { my ($path) = @_; return $path =~ m{^(.*)/[^/]+\z} ? $1 : '.'; }

sub normalise {
    my ($path) = @_;
    my @out;
    for my $part (split m{/}, $path) {
        next if $part eq '.' || $part eq '';
        if ($part eq '..') { return undef unless @out; pop @out; next; }
        push @out, $part;
    }
    return join '/', @out;
}

my %reported_top;
for my $file (@files) {
    my $dir = dir_of($file);
    ++$sources_in{$dir};
    my $top = top_of($file);
    if (!exists $layer_of{$top}) {
        push @findings, "app/$file: no-layer: app/$top belongs to no layer; add it to the layer"
            . " table in app/CMakeLists.txt" unless $reported_top{$top}++;
        next;
    }
    open(my $fh, '<', "$app/$file") or die "$app/$file: $!\n";
    my $line = 0;
    while (my $text = <$fh>) {
        ++$line;
        next unless $text =~ /^\s*#\s*include\s*"([^"]+)"/;
        my $included = $1;
        my $target;
        if ($included =~ m{^app/(.*)\z}) {
            $target = normalise($1);
        } else {
            # Quoted includes are looked up beside the including file first.
            my $beside = normalise("$dir/$included");
            $target = $beside if defined $beside && $exists{$beside};
        }
        next unless defined $target;
        my $to = top_of($target);
        if (exists $index_of{$to} && $index_of{$to} > $index_of{$top}) {
            push @findings, "app/$file:$line: upward-include: \"$included\" is in layer"
                . " $layer_of{$to}, above $layer_of{$top}; a layer includes only itself and"
                . " the layers below it";
        }
        my $to_dir = dir_of($target);
        $edges{$dir}{$to_dir} //= "app/$file:$line" if $to_dir ne $dir;
    }
    close $fh;
}

push @findings, folder_size_findings(\%sources_in, 'app/');

# Include loops: the strongly connected components of the folder graph.
my ($counter, %number, %low, %on_stack, @stack, @loops) = (0);
sub visit {
    my ($v) = @_;
    $number{$v} = $low{$v} = ++$counter;
    push @stack, $v;
    $on_stack{$v} = 1;
    for my $w (sort keys %{ $edges{$v} // {} }) {
        if (!$number{$w}) {
            visit($w);
            $low{$v} = $low{$w} if $low{$w} < $low{$v};
        } elsif ($on_stack{$w} && $number{$w} < $low{$v}) {
            $low{$v} = $number{$w};
        }
    }
    return unless $low{$v} == $number{$v};
    my @component;
    while (1) {
        my $w = pop @stack;
        $on_stack{$w} = 0;
        push @component, $w;
        last if $w eq $v;
    }
    push @loops, [sort @component] if @component > 1;
}
for my $v (sort keys %edges) { visit($v) unless $number{$v}; }
for my $loop (@loops) {
    my %in = map { $_ => 1 } @$loop;
    my @examples;
    for my $from (@$loop) {
        for my $to (sort keys %{ $edges{$from} }) {
            push @examples, "app/$from -> app/$to ($edges{$from}{$to})" if $in{$to};
        }
    }
    push @findings, "include-loop: " . join(', ', map { "app/$_" } @$loop)
        . " include each other: " . join('; ', @examples);
}

if ($only) {
    my %wanted = map { $_ => 1 } split /,/, $only;
    @findings = grep { /^(?:\S+: )?([a-z-]+):/ && $wanted{$1} } @findings;
}
if (@findings) {
    print STDERR "$_\n" for @findings;
    exit 1;
}
if ($stamp) {
    open(my $out, '>', $stamp) or die "$stamp: $!\n";
    close $out;
}
exit 0;
