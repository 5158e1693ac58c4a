#pragma once

#include "platform/ui/CAAnimation.h"

#include <string>

// An animation of one layer property, named by its key path (a CALayerState key: "position", "bounds.size",
// "opacity"...). An additive one adds what it shows to the value beneath it instead of replacing it.
class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return m_keyPath; }
    void setKeyPath(std::string keyPath) { m_keyPath = std::move(keyPath); }
    bool isAdditive() const { return m_isAdditive; }
    void setAdditive(bool additive) { m_isAdditive = additive; }

protected:
    explicit CAPropertyAnimation(std::string keyPath)
        : m_keyPath(std::move(keyPath))
    {
    }

    // Sets the shown value of the key path in `state`, adding it to the value there when additive. Values of
    // the wrong kind for the key change nothing.
    void show(const CAPropertyValue&, CALayerState& state) const;

private:
    std::string m_keyPath;
    bool m_isAdditive { false };
};
