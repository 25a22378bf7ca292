// ItemList: what the key helpers need of a list whose items can be selected (the filing screen's list).
#pragma once

namespace zym {

// The items numbered from 1 to itemCount().
class ItemList {
public:
    virtual ~ItemList() = default;

    virtual int itemCount() const = 0;
    virtual bool itemSelected(int index) const = 0;
};

} // namespace zym
