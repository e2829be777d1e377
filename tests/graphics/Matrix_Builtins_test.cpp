// The matrix built-ins: builders, products, the renderer's matrices and the script-side stack.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

// Adds the 3D built-ins to the common fixture. Matrices travel as arrays of 16 numbers, row by
// row, with the translation in elements 12 to 14.
class MatrixTest : public GraphicsBuiltinTest {
 protected:
  void SetUp() override {
    GraphicsBuiltinTest::SetUp();
    graphics::Register3DBuiltins();
  }
  RValue Matrix(std::initializer_list<double> p_values) { return Numbers(p_values); }
  RValue Identity() { return Call("matrix_build_identity"); }
};

TEST_F(MatrixTest, DegenerateProjectionsAreTheIdentityOrAnError) {
  const std::vector<double> identity = Contents(Identity());
  // A width of 0, then a near plane equal to the far plane: each would put a zero in a divisor.
  // The orthographic builder answers with the identity, where the perspective ones below raise an
  // error.
  EXPECT_EQ(Contents(Call("matrix_build_projection_ortho", {Num(0), Num(100), Num(1), Num(10)})), identity);
  EXPECT_EQ(Contents(Call("matrix_build_projection_ortho", {Num(100), Num(100), Num(5), Num(5)})), identity);
  EXPECT_EQ(Raised([&] {
              Call("matrix_build_projection_perspective", {Num(0), Num(100), Num(1), Num(10)});
            }),
            "matrix_build_projection_perspective() - can't have width or height of zero");
  EXPECT_EQ(Raised([&] {
              Call("matrix_build_projection_perspective_fov", {Num(60), Num(0), Num(1), Num(10)});
            }),
            "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");

  // Width 4, height 8, near 1 and far 3 give 2/4, 2/8, 1/(3 - 1) and -1/(3 - 1).
  const std::vector<double> ortho =
      Contents(Call("matrix_build_projection_ortho", {Num(4), Num(8), Num(1), Num(3)}));
  EXPECT_EQ(ortho[0], 0.5);
  EXPECT_EQ(ortho[5], 0.25);
  EXPECT_EQ(ortho[10], 0.5);
  EXPECT_EQ(ortho[14], -0.5);
  // The scales are 2 * near / width = 1 and 2 * near / height = 0.5. Depth uses 3/(3 - 1) = 1.5
  // and -1 * 3/(3 - 1) = -1.5. Element 11 copies z into w, which is why element 15 is 0.
  const std::vector<double> perspective =
      Contents(Call("matrix_build_projection_perspective", {Num(2), Num(4), Num(1), Num(3)}));
  EXPECT_EQ(perspective[0], 1);
  EXPECT_EQ(perspective[5], 0.5);
  EXPECT_EQ(perspective[10], 1.5);
  EXPECT_EQ(perspective[11], 1);
  EXPECT_EQ(perspective[14], -1.5);
  EXPECT_EQ(perspective[15], 0);
  // Half of 90 degrees has a tangent of 1, so the y scale is 1 and the x scale is that divided by
  // the aspect of 2.
  const std::vector<double> fov =
      Contents(Call("matrix_build_projection_perspective_fov", {Num(90), Num(2), Num(1), Num(3)}));
  EXPECT_NEAR(fov[5], 1.0, 1e-6);
  EXPECT_NEAR(fov[0], 0.5, 1e-6);
}

TEST_F(MatrixTest, BuildRotatesLikeTheZRotationAndTransformsRowVectors) {
  std::vector<RValue> args;
  // Position (5, 6, 7), rotation of 90 degrees about z, and scale 1.
  for (double value : {5.0, 6.0, 7.0, 0.0, 0.0, 90.0, 1.0, 1.0, 1.0}) args.push_back(Num(value));
  const RValue m =
      Call("matrix_build", {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]});
  const std::vector<double> e = Contents(m);
  EXPECT_NEAR(e[0], 0, 1e-6);
  EXPECT_EQ(e[1], -1);
  EXPECT_EQ(e[4], 1);
  EXPECT_NEAR(e[5], 0, 1e-6);
  EXPECT_EQ(graphics::BuildRotationZ(90).m[1], -1.0f);
  EXPECT_EQ(graphics::BuildRotationZ(90).m[4], 1.0f);

  // The row vector (1, 0, 0) picks the first row, (0, -1, 0), and the translation is added: (5, 6
  // - 1, 7).
  const std::vector<double> point = Contents(Call("matrix_transform_vertex", {m, Num(1), Num(0), Num(0)}));
  ASSERT_EQ(point.size(), 3u);
  EXPECT_NEAR(point[0], 5, 1e-6);
  EXPECT_NEAR(point[1], 5, 1e-6);
  EXPECT_NEAR(point[2], 7, 1e-6);
  // Here w comes out as the input z, 2. The result keeps it, so a caller that wants a projected
  // point must divide.
  const RValue projection = Call("matrix_build_projection_perspective", {Num(2), Num(2), Num(1), Num(3)});
  const std::vector<double> clip =
      Contents(Call("matrix_transform_vertex", {projection, Num(1), Num(1), Num(2), Num(1)}));
  ASSERT_EQ(clip.size(), 4u) << "w is returned only when given";
  EXPECT_EQ(clip[3], 2) << "no division by w";
  EXPECT_EQ(Raised([&] { Call("matrix_build", {Num(1)}); }), "Illegal argument count or type");
}

TEST_F(MatrixTest, ProductsAndInversesCheckTheirMatrices) {
  const RValue scale = Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
  const RValue move = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
  const std::vector<double> product = Contents(Call("matrix_multiply", {scale, move}));
  EXPECT_EQ(product[0], 2);
  // In the other order the translation would be scaled too, and this element would be 6.
  EXPECT_EQ(product[12], 3) << "the scale applies first, then the move";
  // The product maps x to 2x + 3, so the inverse maps x to x/2 - 1.5.
  const std::vector<double> inverse =
      Contents(Call("matrix_inverse", {Call("matrix_multiply", {scale, move})}));
  EXPECT_EQ(inverse[0], 0.5);
  EXPECT_EQ(inverse[12], -1.5);
  // The second row is all zeros, so the determinant is 0. The answer is undefined, not an error.
  const RValue singular = Matrix({1, 2, 3, 4, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2});
  EXPECT_TRUE(script::IsUndefined(Call("matrix_inverse", {singular})));
  const struct {
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {{scale}, "Illegal argument count expected 2 got 1"},
      {{scale, Num(3)}, "Illegal argument type expected array"},
      {{scale, Numbers({1, 2, 3})}, "Illegal matrix expected array with 16 elements"},
  };
  for (const auto& c : cases) {
    const std::string error = Raised([&] {
      if (c.args.size() == 1)
        Call("matrix_multiply", {c.args[0]});
      else
        Call("matrix_multiply", {c.args[0], c.args[1]});
    });
    EXPECT_EQ(error, c.error);
  }
  // The types in use are 0 for the view, 1 for the projection and 2 for the world, so 3 and -1 lie
  // just outside them.
  EXPECT_EQ(Raised([&] { Call("matrix_get", {Num(3)}); }), "Illegal matrix type");
  EXPECT_EQ(Raised([&] { Call("matrix_set", {Num(-1), scale}); }), "Illegal matrix type");
}

TEST_F(MatrixTest, SetMatricesReachTheRendererAndOnlyViewAndProjectionMoveTheViewArea) {
  // A copy, so the later matrix_set calls cannot change what is compared.
  const graphics::ViewArea before = G().view_area;
  const RValue world = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});
  Call("matrix_set", {Num(2), world});
  EXPECT_EQ(Contents(Call("matrix_get", {Num(2)})), Contents(world));
  EXPECT_EQ(G().view_area.width, before.width);

  Call("draw_set_colour", {Num(0x0000FF)});
  // The world matrix moves x by 10, so a rectangle drawn at x 0 to 3 covers pixel 12 and leaves
  // pixel 1 at the background colour.
  Call("draw_rectangle", {Num(0), Num(0), Num(3), Num(3), Num(0)});
  EXPECT_EQ(Pixel(12, 1), 0xFF0000FFu) << "drawn through the world matrix";
  EXPECT_EQ(Pixel(1, 1), 0xFF000000u);

  // The view area takes its size from the projection, so an orthographic 128 by 64 reads back as
  // exactly that.
  Call("matrix_set", {Num(1), Call("matrix_build_projection_ortho", {Num(128), Num(64), Num(1), Num(1000)})});
  EXPECT_FLOAT_EQ(G().view_area.width, 128);
  EXPECT_FLOAT_EQ(G().view_area.height, 64);
  std::vector<RValue> look;
  // The eye is at (100, 50, -100), looking at (100, 50, 0) with y as up. The view area is centred
  // on that point, so its corner is half its size away: 100 - 64 = 36 and 50 - 32 = 18.
  for (double value : {100.0, 50.0, -100.0, 100.0, 50.0, 0.0, 0.0, 1.0, 0.0}) look.push_back(Num(value));
  Call("matrix_set", {Num(0), Call("matrix_build_lookat", {look[0], look[1], look[2], look[3], look[4],
                                                           look[5], look[6], look[7], look[8]})});
  EXPECT_FLOAT_EQ(G().view_area.x, 100 - 64);
  EXPECT_FLOAT_EQ(G().view_area.y, 50 - 32);
}

// The stack belongs to the graphics owner: a new one starts with the identity alone, whatever
// the last one held.
TEST_F(MatrixTest, ANewGraphicsOwnerStartsWithAnEmptyStack) {
  // Makes the stack non-empty first; otherwise the empty stack found later would prove nothing.
  Call("matrix_stack_push", {Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1})});
  ASSERT_EQ(Real(Call("matrix_stack_is_empty")), 0);
  // Released in a separate step, because assigning the new renderer directly would build it while
  // the old one was still alive.
  renderer.reset();  // the fixture's graphics owner goes with its renderer
  renderer = std::make_unique<gal_test::Renderer>("null");
  EXPECT_EQ(Real(Call("matrix_stack_is_empty")), 1);
  EXPECT_EQ(Contents(Call("matrix_stack_top")), Contents(Identity()));
}

TEST_F(MatrixTest, StackPushesApplyBeforeWhatIsThereAndPopsStopAtTheIdentity) {
  const RValue move = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
  const RValue scale = Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
  EXPECT_EQ(Real(Call("matrix_stack_is_empty")), 1);
  Call("matrix_stack_push", {move});
  EXPECT_EQ(Contents(Call("matrix_stack_top")), Contents(move));
  Call("matrix_stack_push", {scale});
  // The new matrix goes on the left of the product, so a vertex is scaled first and then moved by
  // what was already on the stack.
  EXPECT_EQ(Contents(Call("matrix_stack_top")), Contents(Call("matrix_multiply", {scale, move})));
  EXPECT_EQ(Real(Call("matrix_stack_is_empty")), 0);

  Call("matrix_stack_clear");
  // Fifty pushes fit above the base identity, and the next one raises the error. A push without an
  // argument counts towards the depth as well.
  for (int i = 0; i < 50; ++i) Call("matrix_stack_push");
  EXPECT_EQ(Raised([&] { Call("matrix_stack_push"); }), "matrix_stack_push() - stack is full");
  // The stack is full at this point and has to be emptied before the next checks.
  Call("matrix_stack_clear");
  Call("matrix_stack_set", {scale});
  // One pop more than the stack can need: popping at the bottom raises nothing and leaves the
  // identity on top.
  Call("matrix_stack_pop");
  Call("matrix_stack_pop");
  EXPECT_EQ(Contents(Call("matrix_stack_top")), Contents(Identity()));
  EXPECT_EQ(Raised([&] {
              Call("matrix_stack_set", {Numbers({1, 2})});
            }),
            "matrix_stack_set() - Illegal matrix");
  // The pops above left only the identity, so the non-empty stack seen afterwards comes from this
  // refused push. A script that catches the error has one more level to pop.
  EXPECT_EQ(Raised([&] { Call("matrix_stack_push", {Num(1)}); }),
            "matrix_stack_push() - argument must be matrix");
  EXPECT_EQ(Real(Call("matrix_stack_is_empty")), 0) << "the depth was raised before the argument was refused";
}

}  // namespace
}  // namespace graphics_test
