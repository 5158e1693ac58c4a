#pragma once

// A colour as red, green, blue and alpha components from 0 to 1 (device RGB, not
// premultiplied). A value: views that may have no colour hold std::optional<UIColor>.
struct UIColor {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    static UIColor colorWithRed(double red, double green, double blue, double alpha = 1);
    static UIColor colorWithWhite(double white, double alpha = 1);
    static UIColor colorWithHue(double hue, double saturation, double brightness, double alpha = 1);
    // Components given as 8-bit values (0 to 255).
    static UIColor colorWithRGB255(int red, int green, int blue, double alpha = 1);

    static UIColor blackColor();
    static UIColor whiteColor();
    static UIColor clearColor();
    static UIColor grayColor();
    static UIColor lightGrayColor();
    static UIColor darkGrayColor();
    static UIColor redColor();
    static UIColor systemBlueColor();
    // The light appearance of the adaptive system colours.
    static UIColor labelColor();
    static UIColor systemBackgroundColor();
    static UIColor tertiarySystemBackgroundColor();

    UIColor colorWithAlphaComponent(double alpha) const;

    // Hue, saturation and brightness from 0 to 1, hue 0 for greys.
    void getHue(double* hue, double* saturation, double* brightness, double* alpha) const;
    // The HSB brightness: the largest of red, green and blue.
    double brightness() const;
    // Rec. 709 luminance of the components as stored.
    double luminance() const;

    friend bool operator==(const UIColor&, const UIColor&) = default;
};
