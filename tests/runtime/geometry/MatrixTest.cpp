/*
 * Checks the affine Matrix against results worked out by hand and against its own identities, such
 * as a matrix times its inverse. The fields map a point as x' = a*x + c*y + tx and y' = b*x + d*y
 * + ty. Order is the main concern: concat, scale, rotate and translate each act after what the
 * matrix already does. Results that involve angles or division are compared within 1e-9, because
 * sines and cosines of fractions of pi are not exact in doubles.
 */
#include "runtime/geometry/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace rt {
namespace {

constexpr double kPi = std::numbers::pi;

void expectPointNear(const Point& actual, double x, double y) {
    EXPECT_NEAR(actual.x, x, 1e-9);
    EXPECT_NEAR(actual.y, y, 1e-9);
}

void expectMatrixNear(const Matrix& m, const Matrix& want) {
    EXPECT_NEAR(m.a, want.a, 1e-9);
    EXPECT_NEAR(m.b, want.b, 1e-9);
    EXPECT_NEAR(m.c, want.c, 1e-9);
    EXPECT_NEAR(m.d, want.d, 1e-9);
    EXPECT_NEAR(m.tx, want.tx, 1e-9);
    EXPECT_NEAR(m.ty, want.ty, 1e-9);
}

TEST(MatrixTest, ConcatAppliesThisFirstThenAfter) {
    Matrix scale(2, 0, 0, 3, 0, 0);
    Matrix move(1, 0, 0, 1, 10, 20);
    // Scale then move: (1, 1) -> (2, 3) -> (12, 23); move then scale: (11, 21) -> (22, 63).
    expectPointNear(scale.concat(move).transformPoint({1, 1}), 12, 23);
    expectPointNear(move.concat(scale).transformPoint({1, 1}), 22, 63);

    Matrix shear(1, 0.5, 0.25, 1, 3, -4);
    Matrix rot = Matrix::createBox(1, 1, kPi / 3, 7, 1);
    Point p{2.5, -1.5};
    // Mapping the point in two steps gives the reference, so concat is checked without a
    // hand-computed product.
    Point viaBoth = rot.transformPoint(shear.transformPoint(p));
    Point viaConcat = shear.concat(rot).transformPoint(p);
    expectPointNear(viaConcat, viaBoth.x, viaBoth.y);
}

TEST(MatrixTest, InverseUndoesTheTransform) {
    // The determinants a*d - b*c are 6, 1, 0.875 and 0.79, all well away from zero.
    const Matrix cases[] = {
        {2, 0, 0, 3, 10, 20},
        {0, 1, -1, 0, 5, 5},
        {1, 0.5, 0.25, 1, 3, -4},
        {-2, 0.3, 0.7, -0.5, -100, 40},
    };
    for (const Matrix& m : cases) {
        SCOPED_TRACE(::testing::Message() << m.a << " " << m.b << " " << m.c << " " << m.d);
        ASSERT_TRUE(m.isInvertible());
        expectMatrixNear(m.concat(m.inverted()), Matrix());
        expectMatrixNear(m.inverted().concat(m), Matrix());
        Point p{3, -7};
        Point back = m.inverted().transformPoint(m.transformPoint(p));
        expectPointNear(back, p.x, p.y);
    }
}

TEST(MatrixTest, SingularMatrixInvertsToTheCollapsingMatrix) {
    // The first two have determinant 0 (the second is 1*4 - 2*2). The third has NaN, which
    // compares unequal to zero, so a bare test for a zero determinant would let it through.
    const Matrix cases[] = {
        {0, 0, 0, 1, 5, 5},
        {1, 2, 2, 4, 0, 0},
        {NAN, 0, 0, 1, 0, 0},
    };
    for (const Matrix& m : cases) {
        EXPECT_FALSE(m.isInvertible());
        EXPECT_EQ(m.inverted(), Matrix(0, 0, 0, 0, 0, 0));
    }
}

TEST(MatrixTest, TransformRectGivesTheBoxOfTheMappedCorners) {
    Rectangle r{0, 0, 10, 20};
    EXPECT_EQ(Matrix(1, 0, 0, 1, 5, 6).transformRect(r), Rectangle(5, 6, 10, 20));
    // A quarter turn: x' = -y, y' = x.
    Rectangle turned = Matrix(0, 1, -1, 0, 0, 0).transformRect(r);
    // The corners map to (0, 0), (0, 10), (-20, 0) and (-20, 10), so width and height change
    // places.
    EXPECT_NEAR(turned.x, -20, 1e-9);
    EXPECT_NEAR(turned.y, 0, 1e-9);
    EXPECT_NEAR(turned.width, 20, 1e-9);
    EXPECT_NEAR(turned.height, 10, 1e-9);
    // A mirror keeps a positive size.
    EXPECT_EQ(Matrix(-1, 0, 0, -2, 0, 0).transformRect(r), Rectangle(-10, -40, 10, 40));
    // 45 degrees of a unit square: a diamond of width and height sqrt(2).
    Rectangle diamond = Matrix::createBox(1, 1, kPi / 4).transformRect({0, 0, 1, 1});
    EXPECT_NEAR(diamond.x, -std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(diamond.width, std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(diamond.height, std::sqrt(2.0), 1e-9);
    EXPECT_TRUE(Matrix(2, 0, 0, 2, 0, 0).transformRect({}).isEmpty());
}

TEST(MatrixTest, CreateBoxScalesThenRotatesThenTranslates) {
    Matrix m = Matrix::createBox(2, 3, kPi / 2, 10, 20);
    expectMatrixNear(m, Matrix(0, 2, -3, 0, 10, 20));
    // (1, 0) -> scaled (2, 0) -> turned (0, 2) -> moved (10, 22).
    expectPointNear(m.transformPoint({1, 0}), 10, 22);
    expectPointNear(m.transformPoint({0, 1}), 7, 20);
    // The delta form leaves out the translation: (0, 1) scales to (0, 3) and turns to (-3, 0),
    // without the (10, 20) added above.
    expectPointNear(m.deltaTransformPoint({0, 1}), -3, 0);
}

TEST(MatrixTest, ScaleAndRotateActAfterTheExistingTransform) {
    Matrix m(1, 0, 0, 1, 10, 0);
    m.scale(2, 3);
    // The translation is scaled too, from 10 to 20; the quarter turn then carries (20, 0) to (0,
    // 20).
    expectMatrixNear(m, Matrix(2, 0, 0, 3, 20, 0));
    m.rotate(kPi / 2);
    expectMatrixNear(m, Matrix(0, 2, -3, 0, 0, 20));
    m.translate(1, 1);
    expectPointNear(m.transformPoint({0, 0}), 1, 21);
}

}  // namespace
}  // namespace rt
