package FolderSizes;
# The size every folder of our own code keeps: at most 40 sources (.h and
# .cpp). check_app_layers.pl holds app/ to it, check_folder_sizes.pl the
# stand-in and the test trees.
use strict;
use warnings;
use Exporter 'import';

our @EXPORT_OK = qw(is_source folder_size_findings);

my $MAX_SOURCES = 40;

sub is_source {
    my ($path) = @_;
    return $path =~ /\.(?:h|cpp)\z/;
}

# One finding per folder over the size, sorted; `sources_in` maps a folder to
# its count of sources, each folder is named as `prefix` followed by it.
sub folder_size_findings {
    my ($sources_in, $prefix) = @_;
    return map { "$prefix$_: folder-size: $sources_in->{$_} sources, more than $MAX_SOURCES;"
                 . " split it into folders by area or kind" }
           grep { $sources_in->{$_} > $MAX_SOURCES } sort keys %$sources_in;
}

1;
