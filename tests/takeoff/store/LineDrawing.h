#pragma once

#include <QImage>

// A drawing-like test image: thin coloured lines on white, every pixel known from its place.
inline QImage lineDrawing(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(0xFFFFFFFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 50 == 0 || y % 40 == 0 || (x * 3 + y * 7) % 211 == 0)
                img.setPixel(x, y, qRgb((x * 5) & 0xFF, (y * 3) & 0xFF, 40));
    return img;
}
