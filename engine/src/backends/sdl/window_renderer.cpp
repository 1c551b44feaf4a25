#include "backends/sdl/window_renderer.h"

#include "render/border_fill.h"

namespace vq::detail {

void WindowRenderer::drawFrame(const FrameContent& content) {
    BatchCanvas& c = canvas();
    const Size target = beginFrame();
    const Size frame = content.frame.width > 0 && content.frame.height > 0 ? content.frame : target;
    const PixelMapping m = mappingForFrame(content.design, frame, target);
    const Rect area = m.designArea(content.design);
    c.setMapping(m, target);
    // Bars around the design area show the screen's own backdrop, and the scene runs on into
    // them unclipped (render/border_fill.h).
    const bool bars = area.size.width < target.width - 0.5f || area.size.height < target.height - 0.5f;
    if (bars) drawBorderFill(c, content.scene, content.design, content.fade, BorderPass::UnderScene);
    if (content.scene) drawTree(c, content.scene);
    if (bars) drawBorderFill(c, content.scene, content.design, content.fade, BorderPass::OverScene);
    else c.fillRect(Rect(0, 0, content.design.width, content.design.height), content.fade);
    c.flush();
    // The platform's own screens belong to the whole window, the bars too.
    if (beforePresent_) beforePresent_(*this);
    c.flush();
    present();
}

bool WindowRenderer::saveScreenshot(const FrameContent& content, const std::string& path) {
    if (!offscreen_) offscreen_ = createOffscreenRenderer();
    return offscreen_ && offscreen_->saveScreenshot(content, path);
}

}  // namespace vq::detail
