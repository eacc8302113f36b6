/*
 * Draws the globe off screen and loads its textures on OpenGL's fixed pipeline. A surface is made
 * first, CreateGLContext ties a context to it, and the resulting target goes through MakeCurrent,
 * BindFramebuffer, the drawing, ReadBack and DoneCurrent for a frame. Target and textures share no
 * variables; what joins them is the context current on the calling thread, which BindFramebuffer,
 * ReadBack and the texture loads rely on. The target only borrows the surface, which must outlive
 * it.
 */
#include "views/graphics/globe/GLHelpers.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <vector>

QSurfaceFormat GLSurfaceFormat(GLTargetKind /*kind*/)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSamples(0);
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    return format;
}

std::unique_ptr<QOffscreenSurface> CreateGLSurface()
{
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(GLSurfaceFormat(GLTargetKind::Window));
    surface->create();
    return surface;
}

GLTarget::GLTarget() = default;

GLTarget::~GLTarget()
{
    // The framebuffer's objects belong to the context: delete them while it
    // is current on this (its) thread.
    if (framebuffer_ && context_ && surface_ && context_->makeCurrent(surface_)) {
        framebuffer_.reset();
        context_->doneCurrent();
    }
    framebuffer_.reset();  // without a current context Qt frees it with the context
}

bool GLTarget::MakeCurrent()
{
    return context_ && surface_ && surface_->isValid() && context_->makeCurrent(surface_);
}

void GLTarget::DoneCurrent()
{
    if (context_)
        context_->doneCurrent();
}

bool GLTarget::BindFramebuffer(const QSize& size)
{
    if (size.isEmpty())
        return false;
    // A framebuffer of the right size is kept from frame to frame. Otherwise the old one goes
    // before the new one is made, so the two don't take up memory together, and a failure leaves
    // the pointer null, so the next call tries again.
    if (!framebuffer_ || framebuffer_->size() != size) {
        framebuffer_.reset();
        QOpenGLFramebufferObjectFormat format;
        // Qt's default format has no depth buffer, and depth testing needs one.
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        format.setSamples(0);
        framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
        if (!framebuffer_->isValid()) {
            framebuffer_.reset();
            return false;
        }
    }
    return framebuffer_->bind();
}

QImage GLTarget::ReadBack()
{
    if (!framebuffer_)
        return {};
    const QSize size = framebuffer_->size();
    QImage image(size, QImage::Format_RGBX8888);
    if (image.isNull())
        return image;  // no memory for the picture
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads from the framebuffer that is bound, so the target's own must still be bound here. Rows
    // fit the image without padding: 3 pixels of 4 bytes take 12 bytes in both OpenGL and QImage.
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // The picture is opaque: blending leaves partial alpha in the
    // framebuffer, which is no part of it (the colours are composed already).
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            row[4 * x + 3] = 0xFF;
    }
    // OpenGL's rows run upwards.
    return image.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

std::unique_ptr<GLTarget> CreateGLContext(QOffscreenSurface* surface, GLTargetKind kind)
{
    if (!surface || !surface->isValid() || !SetupPalette())
        return nullptr;
    auto target = std::make_unique<GLTarget>();
    target->surface_ = surface;
    target->context_ = std::make_unique<QOpenGLContext>();
    target->context_->setFormat(GLSurfaceFormat(kind));
    // The context may come out with another format than the one asked for, so the checks below
    // read the format only after create().
    if (!target->context_->create())
        return nullptr;
    // The fixed pipeline is needed: a core-only context cannot draw the globe.
    if (target->context_->format().profile() == QSurfaceFormat::CoreProfile || target->context_->isOpenGLES())
        return nullptr;
    return target;
}

bool SetupPalette()
{
    return true;
}

GLTexture::~GLTexture()
{
    // Deleting needs a current context; without one the name is left to go with its context.
    if (name != 0 && QOpenGLContext::currentContext())
        glDeleteTextures(1, &name);
}

namespace {

bool LoadTexture(GLTexture& texture, const QImage& image, bool alpha)
{
    if (texture.name != 0)
        glDeleteTextures(1, &texture.name);
    texture.name = 0;
    glGenTextures(1, &texture.name);
    if (image.isNull())
        return false;
    // Rows packed tightly, top row first: RGB or RGBA bytes.
    const QImage source = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int width = source.width(), height = source.height();
    const int rowBytes = width * (alpha ? 4 : 3);
    std::vector<unsigned char> pixels(static_cast<size_t>(rowBytes) * height);
    // QImage pads its rows to 4 bytes. An RGB image 5 pixels wide has 15 bytes of pixels in a
    // 16-byte row, so the rows are copied one by one, and the unpack alignment of 1 below matches
    // the result.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes, source.constScanLine(y), rowBytes);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, alpha ? GL_REPLACE : GL_MODULATE);
    // GLU returns 0 for success. It also scales sides that are not powers of two, so the image
    // need not have such a size.
    return gluBuild2DMipmaps(GL_TEXTURE_2D, alpha ? 4 : 3, width, height, alpha ? GL_RGBA : GL_RGB,
                             GL_UNSIGNED_BYTE, pixels.data()) == 0;
}

} // namespace

bool LoadTextureFromBitmap(GLTexture& texture, const QImage& image)
{
    return LoadTexture(texture, image, false);
}

bool LoadTextureFromBitmapAlpha(GLTexture& texture, const QImage& image)
{
    return LoadTexture(texture, image, true);
}

void BindTexture(const GLTexture& texture)
{
    if (texture.name != 0)
        glBindTexture(GL_TEXTURE_2D, texture.name);
}

bool IsTextureEmpty(const GLTexture& texture)
{
    return texture.name == 0;
}

void ReleaseTexture(GLTexture& texture)
{
    if (texture.name != 0)
        glDeleteTextures(1, &texture.name);
}
