// The bitmap device: what the vectorizer draws appears in the bitmap as pixels.
#include "RenderTestSupport.h"
#include "tests/kit_gs/DbTestSupport.h"

using dbtest::P;
using namespace rendertest;

TEST(BitmapDevice, Smoke) {
  dbtest::Drawing d;
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 0));
  l->setEndPoint(P(100, 50));
  d.append(d.model(), l);
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(50, 25));
  c->setRadius(20);
  d.append(d.model(), c);
  Picture p = render(d.db.get());
  ASSERT_TRUE(p.valid());
  std::vector<unsigned char> bg = p.background();
  EXPECT_GT(p.inkCount(0, 0, p.width, p.height, bg.data()), 100);
  OdStaticRxObject<OdRxRasterServices> s;
}
