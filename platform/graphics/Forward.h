#pragma once

class CGBitmapContext;
class CGImage;
class CIContext;
class CIImage;
class UIImage;
struct CGAffineTransform;
struct CGPixel;
struct CGPoint;
struct CGRect;
struct CGSize;
struct UIColor;
struct UIEdgeInsets;
