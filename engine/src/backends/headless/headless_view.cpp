// The windowless view: a frame of the size it is given, drawn on only when asked (screenshots).
#include "vq/view.h"

namespace vq {

HeadlessView::HeadlessView(Size framePixels) { setFrameSize(framePixels); }

}  // namespace vq
