/*
 * Checks and orders the entries into one disc tree, then makes the stream: any kind but UDF goes
 * to the libisofs writer, while UDF first plans its layout and streams from that plan.
 */
#include "recorder/image/image_builder.h"

#include "recorder/image/disc_tree.h"
#include "recorder/image/iso/iso_image_stream.h"
#include "recorder/image/udf/udf_layout.h"
#include "recorder/image/udf/udf_stream.h"

namespace lodestack::image {

Result<std::unique_ptr<ImageStream>> makeImageStream(std::vector<TreeEntry> tree,
                                                     const ImageOptions& options) {
    // A tree that fails checks stops here, before either writer starts.
    auto discTree = buildDiscTree(std::move(tree), options.timestamp);
    if (!discTree) {
        return discTree.error();
    }
    // All four ISO9660 kinds, Joliet or not, take this branch.
    if (options.kind != FileSystemKind::Udf) {
        return iso::makeIsoImageStream(std::move(*discTree), options);
    }
    auto layout = udf::planLayout(std::move(*discTree), options);
    if (!layout) {
        return layout.error();
    }
    return std::unique_ptr<ImageStream>(std::make_unique<udf::UdfImageStream>(std::move(*layout)));
}

}  // namespace lodestack::image
