#pragma once

#include <functional>
#include <memory>
#include <string>

enum class UIAlertActionStyle {
    Default,
    // Shown apart from the others (at the bottom of a sheet, on the left of a two-button alert), in bold.
    Cancel,
    // Red: the action destroys something.
    Destructive,
};

// One button of an alert controller: its title, its style and what a tap on it runs. The handler gets the action
// and runs once the alert has gone away. Main thread only.
class UIAlertAction : public std::enable_shared_from_this<UIAlertAction> {
public:
    using Handler = std::function<void(UIAlertAction&)>;

    static std::shared_ptr<UIAlertAction> make(std::string title, UIAlertActionStyle, Handler = nullptr);

    const std::string& title() const { return m_title; }
    UIAlertActionStyle style() const { return m_style; }
    // A disabled action's button shows grey and ignores taps.
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }

    // Runs the handler, if any.
    void perform();

private:
    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : m_title(std::move(title))
        , m_style(style)
        , m_handler(std::move(handler))
    {
    }

    std::string m_title;
    UIAlertActionStyle m_style;
    Handler m_handler;
    bool m_isEnabled { true };
};
