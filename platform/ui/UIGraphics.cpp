#include "platform/ui/UIGraphics.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <vector>

namespace {

struct ContextEntry {
    std::shared_ptr<CGBitmapContext> context;
    std::function<std::shared_ptr<CGBitmapContext>()> make;
    bool isImageContext { false };
};

std::vector<ContextEntry>& contextStack()
{
    thread_local std::vector<ContextEntry> stack;
    return stack;
}

}

CGBitmapContext* UIGraphicsGetCurrentContext()
{
    auto& stack = contextStack();
    if (stack.empty())
        return nullptr;
    auto& top = stack.back();
    if (!top.context && top.make) {
        top.context = top.make();
        top.make = nullptr;
    }
    return top.context.get();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale)
{
    if (scale == 0)
        scale = UIScreen::mainScreen()->scale();
    contextStack().push_back({ CGBitmapContext::make(size, opaque, scale), nullptr, true });
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    auto& stack = contextStack();
    if (stack.empty() || !stack.back().isImageContext || !stack.back().context)
        return nullptr;
    return stack.back().context->image();
}

void UIGraphicsEndImageContext()
{
    auto& stack = contextStack();
    if (!stack.empty() && stack.back().isImageContext)
        stack.pop_back();
}

UIGraphicsContextScope::UIGraphicsContextScope(std::function<std::shared_ptr<CGBitmapContext>()> make)
{
    contextStack().push_back({ nullptr, std::move(make), false });
}

UIGraphicsContextScope::~UIGraphicsContextScope()
{
    // Image contexts that drawing code left open above this one go with it.
    auto& stack = contextStack();
    while (!stack.empty()) {
        bool isScope = !stack.back().isImageContext;
        stack.pop_back();
        if (isScope)
            break;
    }
}

std::shared_ptr<CGBitmapContext> UIGraphicsContextScope::madeContext() const
{
    auto& stack = contextStack();
    for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry) {
        if (!entry->isImageContext)
            return entry->context;
    }
    return nullptr;
}
