// The screen capture: reads the next frame drawn into an image, hands it to
// a callback or saves it to a file.
//
// captureScreen schedules a capture for the end of the next drawn frame:
// when the director reports the frame drawn ("director_after_draw", before
// the buffers are swapped) one more render pass runs the capture step,
// which reads the default frame buffer. Only one capture is scheduled at a
// time (a second call before the frame is drawn is ignored, its callback
// never runs) and only one is read or saved at a time (a capture reaching
// the step while another is saving fails). Files are encoded on the
// asynchronous task pool's I/O worker; every callback runs on the main
// thread. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace lark {

class Image;

namespace utils {

// succeeded, the image (only without a file name, valid during the call
// only: copy it to keep it), the path written (empty without a file name).
using CaptureCallback = std::function<void(bool, Image*, const std::string&)>;

// An empty file name hands the image to the callback; a relative one is
// written under the writable path, an absolute one where it says. The file
// is PNG when the lower-cased name contains ".png", JPEG otherwise, and
// holds no alpha.
void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

// The capture step itself: reads the bound frame buffer now. A frame buffer
// that cannot be read (no view, an empty or incomplete frame buffer, a GL
// error) calls back (false, null, "") with a log line.
void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

}  // namespace utils
}  // namespace lark
