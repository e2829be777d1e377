// The sprite limit of this machine's GL, the ceiling the bunnymark is measured against: the
// bunnymark's scene (bouncing 32 x 32 bunnies in a 1280 x 720 window, Bunny_Scene.h) drawn by the
// least a 2D engine must do, in OpenGL 3.3 on the same window and driver as the runner's (SDL's
// offscreen driver, Mesa's llvmpipe, no swap interval). Each frame moves every bunny, writes its
// quad's four vertices (position and texture coordinate) into one buffer, hands the buffer to GL,
// clears the window, draws every quad in one draw call with alpha blending from one 32 x 32
// texture (BGRA texels, llvmpipe's fast order), flushes, swaps, and waits for the frame before.
//
// Each quad is two triangles with corners 0 1 2 and 2 3 0 (top-left first, clockwise), as in the
// runner's batch: llvmpipe then sets each quad up as one rectangle, without the edge tests of a
// triangle; with 0 1 2 and 0 2 3 it did not, and a frame took about three times as long.
//
// The offscreen driver's swap hands nothing to the rasteriser, and llvmpipe drops the drawing of
// a frame that the next clear covers unflushed, so each frame ends with glFlush, as a window's
// swap would: every frame is drawn, as the runner's and LÖVE's are. Nor does that swap wait for
// anything, so each frame then waits until the frame before it is drawn, as a window's chain of
// two buffers would: one frame in flight. Unbounded, the driver queued about a hundred flushed
// frames (300 MB at 7,000 bunnies) that timed as fast frames, stalled for up to a second to draw
// them, and drew the later frames slower than one in flight does. A wait that fails or times out
// ends every mode with a message and a failing exit, so that a limit that no longer waits is seen.
//   find     the count held at 60 frames a second, by the bunnymark's search (Bunny_Scene.h),
//            printing each stretch
//   frame N  the median frame with N bunnies, over five stretches of 60 frames
//   short    CI's short run: 100 bunnies over 5 frames; fails unless GL drew them without error
// As in the bunnymark, frames wait for nothing but the drawing, so a frame's time is its work.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bunny/Bunny_Scene.h"
#include "runner/gal/gl/Gl_Driver_Pin.h"

namespace {

using namespace bench::bunny;

constexpr int32_t kFloatsPerVertex = 4;  // x, y, u, v
constexpr int32_t kVerticesPerQuad = 4;
constexpr int32_t kIndicesPerQuad = 6;
constexpr int32_t kFrameStretches = 5;
constexpr int32_t kFrameFrames = 60;
constexpr int32_t kShortBunnies = 100;
constexpr int32_t kShortFrames = 5;
constexpr float kClearGrey = 0.2f;

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
uniform vec2 scale;
out vec2 texel;
void main() {
  texel = uv;
  gl_Position = vec4(position * scale + vec2(-1.0, 1.0), 0.0, 1.0);
}
)";
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 texel;
uniform sampler2D image;
out vec4 colour;
void main() { colour = texture(image, texel); }
)";

class GlScene {
 public:
  GlScene() = default;
  GlScene(const GlScene&) = delete;
  GlScene& operator=(const GlScene&) = delete;
  ~GlScene() {
    if (m_context != nullptr) {
      if (m_in_flight != nullptr) glDeleteSync(m_in_flight);
      glDeleteTextures(1, &m_texture);
      glDeleteBuffers(1, &m_indices);
      glDeleteBuffers(1, &m_vertices);
      glDeleteVertexArrays(1, &m_array);
      glDeleteProgram(m_program);
      SDL_GL_DeleteContext(m_context);
    }
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    SDL_Quit();
  }

  // The window, the context, the program, the buffers and the texture; false with a message
  // when one of them cannot be made.
  [[nodiscard]] bool Init() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    m_window = SDL_CreateWindow("gl limit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kRoomWidth,
                                kRoomHeight, SDL_WINDOW_OPENGL);
    if (m_window == nullptr) return Fail(SDL_GetError());
    m_context = SDL_GL_CreateContext(m_window);
    if (m_context == nullptr) return Fail(SDL_GetError());
    gal::gl::PinGlDriver();  // as the runner does: the driver's blocks stay reachable at exit
    SDL_GL_SetSwapInterval(0);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    std::printf("gllimit frame %d x %d on %s\n", width, height, glGetString(GL_RENDERER));
    if (!MakeProgram()) return false;
    glGenVertexArrays(1, &m_array);
    glBindVertexArray(m_array);
    glGenBuffers(1, &m_vertices);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
    constexpr GLsizei kStride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(2 * sizeof(float)));
    glGenBuffers(1, &m_indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
    MakeTexture();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    glClearColor(kClearGrey, kClearGrey, kClearGrey, 1);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
      return Fail("GL error " + std::to_string(error));
    return true;
  }

  // Adds or drops bunnies (the newest first) until p_count live.
  void SetCount(int32_t p_count) {
    if (size_t(p_count) != m_bunnies.size()) m_new_count = true;
    while (int32_t(m_bunnies.size()) < p_count) {
      Bunny bunny{};
      bunny.x = m_random.Next(kRoomWidth - kBunnySide);
      bunny.y = m_random.Next(kRoomHeight / 2.0f);
      bunny.vx = m_random.Next(10.0f) - 5.0f;
      bunny.vy = m_random.Next(10.0f) - 5.0f;
      m_bunnies.push_back(bunny);
    }
    m_bunnies.resize(size_t(p_count));
    m_quads.resize(m_bunnies.size() * kVerticesPerQuad * kFloatsPerVertex);
    if (m_bunnies.size() > m_indexed) IndexQuads(m_bunnies.size());
  }

  // One frame; its time since the frame before, in milliseconds.
  double Frame() {
    float* out = m_quads.data();
    for (Bunny& bunny : m_bunnies) {
      MoveBunny(bunny);
      const float left = bunny.x, top = bunny.y, right = left + kBunnySide, bottom = top + kBunnySide;
      const float corners[kVerticesPerQuad * kFloatsPerVertex] = {left,  top,    0, 0, right, top,    1, 0,
                                                                  right, bottom, 1, 1, left,  bottom, 0, 1};
      out = std::copy(std::begin(corners), std::end(corners), out);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_quads.size() * sizeof(float)), m_quads.data(), GL_STREAM_DRAW);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, GLsizei(m_bunnies.size() * kIndicesPerQuad), GL_UNSIGNED_INT, nullptr);
    glFlush();
    SDL_GL_SwapWindow(m_window);
    WaitForTheFrameBefore();
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - m_last).count();
    m_last = now;
    return ms;
  }

  // The median of p_frames frames after the untimed ones (the warm-up at a new count), as the
  // runner's bunnymark and LÖVE time them.
  double StretchMedian(int32_t p_frames) {
    const int32_t untimed = m_new_count ? kWarmFrames : kSettleFrames;
    m_new_count = false;
    if (!m_drawn) (void)Frame();  // the program's first frame has no predecessor
    m_drawn = true;
    for (int32_t i = 0; i < untimed; ++i) (void)Frame();
    std::vector<double> frames(static_cast<size_t>(p_frames));
    for (double& ms : frames) ms = Frame();
    std::nth_element(frames.begin(), frames.begin() + std::ptrdiff_t(frames.size() / 2), frames.end());
    return frames[frames.size() / 2];
  }

  [[nodiscard]] bool DrewWithoutError() const { return glGetError() == GL_NO_ERROR; }
  // False once a frame could not wait for the frame before it (no fence, a failed or timed-out
  // wait), after a message on stderr.
  [[nodiscard]] bool WaitedEachFrame() const {
    if (m_wait_failed) std::fprintf(stderr, "gllimit: a frame could not wait for the frame before it\n");
    return !m_wait_failed;
  }

 private:
  static bool Fail(const std::string& p_why) {
    std::fprintf(stderr, "gllimit: %s\n", p_why.c_str());
    return false;
  }

  // One frame in flight (see the top): this frame's fence is kept, the one before's waited for.
  void WaitForTheFrameBefore() {
    constexpr GLuint64 kForever = ~GLuint64(0);
    GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (drawn == nullptr) m_wait_failed = true;
    if (m_in_flight != nullptr) {
      const GLenum waited = glClientWaitSync(m_in_flight, GL_SYNC_FLUSH_COMMANDS_BIT, kForever);
      if (waited != GL_ALREADY_SIGNALED && waited != GL_CONDITION_SATISFIED) m_wait_failed = true;
      glDeleteSync(m_in_flight);
    }
    m_in_flight = drawn;
  }

  static GLuint Compile(GLenum p_kind, const char* p_source) {
    const GLuint shader = glCreateShader(p_kind);
    glShaderSource(shader, 1, &p_source, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    return done ? shader : 0;
  }

  bool MakeProgram() {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) return Fail("a shader does not compile");
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    glLinkProgram(m_program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked) return Fail("the program does not link");
    glUseProgram(m_program);
    glUniform2f(glGetUniformLocation(m_program, "scale"), 2.0f / kRoomWidth, -2.0f / kRoomHeight);
    glUniform1i(glGetUniformLocation(m_program, "image"), 0);
    return true;
  }

  void MakeTexture() {
    std::vector<uint32_t> pixels(size_t(kBunnySide * kBunnySide));
    for (int32_t y = 0; y < kBunnySide; ++y)
      for (int32_t x = 0; x < kBunnySide; ++x) pixels[size_t(y * kBunnySide + x)] = BunnyPixel(x, y);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // BunnyPixel's words are 0xAARRGGBB: BGRA bytes in memory. Asked for unsized with BGRA texels,
    // the texture is kept in BGRA order, the order llvmpipe samples fastest (as the runner's are).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kBunnySide, kBunnySide, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels.data());
  }

  // Two triangles a quad (see the top) for p_quads quads, in the index buffer.
  void IndexQuads(size_t p_quads) {
    std::vector<uint32_t> indices(p_quads * kIndicesPerQuad);
    for (size_t quad = 0; quad < p_quads; ++quad) {
      const auto first = uint32_t(quad * kVerticesPerQuad);
      const uint32_t corners[kIndicesPerQuad] = {first, first + 1, first + 2, first + 2, first + 3, first};
      std::copy(std::begin(corners), std::end(corners),
                indices.begin() + std::ptrdiff_t(quad * kIndicesPerQuad));
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    m_indexed = p_quads;
  }

  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
  GLuint m_program = 0, m_array = 0, m_vertices = 0, m_indices = 0, m_texture = 0;
  std::vector<Bunny> m_bunnies;
  std::vector<float> m_quads;    // the frame's vertices
  size_t m_indexed = 0;          // quads the index buffer holds
  GLsync m_in_flight = nullptr;  // the fence of the last frame, not yet waited for
  bool m_new_count = true;       // no stretch has been timed at the count yet
  bool m_drawn = false;          // a frame has been drawn
  bool m_wait_failed = false;    // a frame did not wait for the frame before it
  BunnyRandom m_random;
  std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

int Find(GlScene& r_scene) {
  Search search;
  r_scene.SetCount(search.probe);
  for (;;) {
    const double median = r_scene.StretchMedian(kMeasuredFrames);
    if (!r_scene.WaitedEachFrame()) return 1;
    std::printf("gllimit stretch %d bunnies median %.2f ms\n", search.probe, median);
    std::fflush(stdout);
    const int32_t held = search.Record(median <= kFrameBudgetMs);
    if (held >= 0) {
      std::printf("gllimit held %d\n", held);
      return 0;
    }
    r_scene.SetCount(search.probe);
  }
}

int MeasureFrame(GlScene& r_scene, int32_t p_count, int32_t p_stretches, int32_t p_frames) {
  r_scene.SetCount(p_count);
  std::vector<double> medians;
  for (int32_t i = 0; i < p_stretches; ++i) {
    medians.push_back(r_scene.StretchMedian(p_frames));
    std::printf("gllimit stretch %d bunnies median %.3f ms\n", p_count, medians.back());
  }
  std::nth_element(medians.begin(), medians.begin() + std::ptrdiff_t(medians.size() / 2), medians.end());
  if (!r_scene.WaitedEachFrame()) return 1;
  if (!r_scene.DrewWithoutError()) {
    std::fprintf(stderr, "gllimit: GL reported an error while drawing\n");
    return 1;
  }
  std::printf("gllimit frame %d bunnies %.3f ms\n", p_count, medians[medians.size() / 2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "find";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  GlScene scene;
  if (!scene.Init()) return 1;
  if (mode == "find") return Find(scene);
  if (mode == "frame" && argc >= 3)
    return MeasureFrame(scene, std::atoi(argv[2]), kFrameStretches, kFrameFrames);
  if (mode == "short") return MeasureFrame(scene, kShortBunnies, 1, kShortFrames);
  std::fprintf(stderr, "usage: runner_gl_limit [find | frame N | short]\n");
  return 2;
}
