// The cubic through fit points for readers of files that store a spline by its fit points alone
// and leave the control points to the reading program.
#pragma once

#include "kit/ge/GeCurve3d.h"

// The most fit points odGeFitCubic takes (its system of equations grows with their square).
constexpr unsigned kOdGeMaxFitPoints = 1000;

// Interpolates a cubic through the fit points with chord-length parameters running from 0 to 1.
// Non-zero end tangents are the curve's first derivatives there with respect to that parameter
// (their length counts, as files give them); zero ones leave the ends free. False when the points
// give no curve (fewer than two distinct points) or are more than kOdGeMaxFitPoints.
bool odGeFitCubic(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startDerivative,
                  const OdGeVector3d& endDerivative, OdGeNurbCurve3d& curve);
