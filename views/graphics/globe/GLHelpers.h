#pragma once
// The globe's OpenGL context and texture helpers. A target is a
// compatibility-profile context (OpenGL 2.1, depth 24, no multisampling)
// current on an off-screen surface, drawing into a framebuffer object of
// the target's size whose pixels are read back as an image.
//
// Threads: a context belongs to the thread that made it current, a texture
// name to the context that generated it; callers make, use and delete both
// on one thread. The off-screen surface alone must be made on the
// user-interface thread (Qt's rule), and handed over.

#include <QImage>
#include <QSize>
#include <QSurfaceFormat>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// The target kinds: 0 the window-sized frames, 1 and 2 the printer's and
// the saved image's bitmaps (output-sized).
enum class GLTargetKind { Window = 0, OutputBitmap = 1, OutputBitmap32 = 2 };

// What the kinds ask for: RGBA 8 bits a channel, depth 24, OpenGL 2.1
// compatibility, single-buffered (the framebuffer object is the back buffer).
QSurfaceFormat GLSurfaceFormat(GLTargetKind kind);

// An off-screen surface in the kinds' format; user-interface thread only.
std::unique_ptr<QOffscreenSurface> CreateGLSurface();

class GLTarget {
public:
    GLTarget();
    ~GLTarget();
    GLTarget(const GLTarget&) = delete;
    GLTarget& operator=(const GLTarget&) = delete;

    bool MakeCurrent();
    void DoneCurrent();
    // A framebuffer of the size bound (made anew when the size changed);
    // the context must be current. False when none can be made.
    bool BindFramebuffer(const QSize& size);
    // The framebuffer's pixels, top row first.
    QImage ReadBack();
    QOpenGLContext* Context() const { return context_.get(); }

private:
    friend std::unique_ptr<GLTarget> CreateGLContext(QOffscreenSurface*, GLTargetKind);
    QOffscreenSurface* surface_ = nullptr;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
};

// A context for the kind on the surface, made on the calling thread; null
// when the surface is invalid or no context can be made (nothing reported:
// the caller warns).
std::unique_ptr<GLTarget> CreateGLContext(QOffscreenSurface* surface, GLTargetKind kind);
// True-colour displays have no palettes: always true.
bool SetupPalette();

// One texture name, 0 for none; deleted (in whatever context is current)
// when not 0. Deleting does not reset the name.
class GLTexture {
public:
    GLTexture() = default;
    ~GLTexture();
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;
    unsigned name = 0;
};

// Opaque 24-bit texture modulated by the current colour (GL_MODULATE), and
// a 32-bit one with its own alpha drawn as it is (GL_REPLACE); mipmapped by
// GLU, GL_REPEAT, GL_LINEAR. The old texture goes first. The rows are copied
// tightly packed, so any width works; the image's top row is t = 0.
bool LoadTextureFromBitmap(GLTexture& texture, const QImage& image);
bool LoadTextureFromBitmapAlpha(GLTexture& texture, const QImage& image);
void BindTexture(const GLTexture& texture);
bool IsTextureEmpty(const GLTexture& texture);
void ReleaseTexture(GLTexture& texture);
