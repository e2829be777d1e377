#pragma once
// The renderer's parts, for the sources that call into them (the graphics interface,
// Graphics.h, only names them): GPU textures and their pages' loads, embedded images, render
// targets and matrices, the vertex batch and formats, shaders, fonts, text layout and drawing,
// primitive drawing, effects, surfaces, the display, the game window, and the image codecs.
//
// Threads: main thread only, as the renderer.

#include "runner/graphics/Effect_Instance.h"
#include "runner/graphics/Effects_Manager.h"
#include "runner/graphics/Font_Main.h"
#include "runner/graphics/Game_Window.h"
#include "runner/graphics/Gpu_Texture.h"
#include "runner/graphics/Graphics.h"
#include "runner/graphics/Graphics_Display.h"
#include "runner/graphics/Graphics_Owner.h"
#include "runner/graphics/Image_Codecs.h"
#include "runner/graphics/Primitive_Draw.h"
#include "runner/graphics/Render_Target.h"
#include "runner/graphics/Shader_Table.h"
#include "runner/graphics/Surface_Table.h"
#include "runner/graphics/Text_Draw.h"
#include "runner/graphics/Text_Layout.h"
#include "runner/graphics/Texture_Embedded.h"
#include "runner/graphics/Texture_Load.h"
#include "runner/graphics/Vertex_Batch.h"
#include "runner/graphics/Vertex_Format.h"

namespace graphics {

inline void Graphics::AddTexturedRect(GPUTexture* p_texture, float p_left, float p_top, float p_right,
                                      float p_bottom, float p_u0, float p_v0, float p_u1, float p_v1,
                                      uint32_t p_colour) {
  const float corners[8] = {p_left, p_top, p_right, p_top, p_right, p_bottom, p_left, p_bottom};
  const bool unseen =
      QuadBeyondClipVolume(targets.GetMatrix(kMatrixWorldViewProjection), corners, m_draw_depth);
  auto* vertices = static_cast<Vertex24*>(
      batch.AllocQuads(p_texture, sizeof(Vertex24), 1, p_colour == kOpaqueWhiteVertex, unseen));
  WriteTexturedRect(vertices, p_left, p_top, p_right, p_bottom, p_u0, p_v0, p_u1, p_v1, p_colour,
                    m_draw_depth);
}

}  // namespace graphics
