#pragma once

#include "platform/KeyGrabs.h"

#include <set>
#include <vector>

// Records what is grabbed and lets a test press a combination by its identifier. Refuses
// combinations listed in takenByOthers, as a desktop does when another program holds them.
class FakeKeyGrabs : public KeyGrabs {
public:
    struct Grabbed {
        quint32 id;
        unsigned modifiers;
        char16_t key;
        bool operator==(const Grabbed&) const = default;
    };

    bool Grab(quint32 id, unsigned modifiers, char16_t key) override {
        for (const auto& taken : takenByOthers)
            if (taken.modifiers == modifiers && taken.key == key) return false;
        grabbed.push_back({id, modifiers, key});
        held.insert(id);
        return true;
    }
    void Release(quint32 id) override {
        released.push_back(id);
        held.erase(id);
    }
    // A press reaches the handler only while its combination is held, as on a desktop.
    void Press(quint32 id) const {
        if (held.count(id)) Pressed(id);
    }

    std::vector<Grabbed> takenByOthers;
    std::vector<Grabbed> grabbed;
    std::vector<quint32> released;
    std::set<quint32> held;
};
