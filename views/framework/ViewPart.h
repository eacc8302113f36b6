#pragma once
// What every part of a view shares: the view it belongs to, which outlives
// it, and no copies (a part is the view's, not a value).

class ViewBase;

class ViewPart {
public:
    ViewPart(const ViewPart&) = delete;
    ViewPart& operator=(const ViewPart&) = delete;

protected:
    explicit ViewPart(ViewBase& view) : view_(view) {}
    ~ViewPart() = default;

    ViewBase& view_;
};
