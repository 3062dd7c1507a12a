#pragma once
// The documents an open or a download would replace, or a close of several
// documents (the exit) would close, asked first. An answer takes effect only
// when what it was asked for goes on: changes the user gave up ("No") for
// content that then did not go into their document (a refused file or
// download, or a file that went to another window), or for a close that a
// later document stopped (Cancel, a failed save), are still there: they stay
// marked unsaved, also when the load or the close raised. A scope object of
// the GUI thread.
#include "model/KeypadDevice.h"

#include <QList>
#include <QPointer>

namespace zdm {

class TGivenUpChanges {
public:
    TGivenUpChanges() = default;
    TGivenUpChanges(const TGivenUpChanges&) = delete;
    TGivenUpChanges& operator=(const TGivenUpChanges&) = delete;
    ~TGivenUpChanges() {
        for (const QPointer<TKeypadDevice>& keypad : mGivenUp)
            if (keypad && keypad != mLoaded) keypad->SetNeedsSaving(true);
    }
    // False when Keypad (nil: nothing to ask) may not go.
    bool Ask(TKeypadDevice* Keypad) {
        bool givenUp = false;
        if (Keypad && !Keypad->AskToClose(false, givenUp)) return false;
        if (givenUp) mGivenUp << Keypad;
        return true;
    }
    // The document that took the new content (nil: none did).
    void Loaded(TKeypadDevice* Keypad) { mLoaded = Keypad; }
    // Every document asked goes: the changes given up go with them.
    void Closing() { mGivenUp.clear(); }

private:
    QList<QPointer<TKeypadDevice>> mGivenUp;
    QPointer<TKeypadDevice> mLoaded;
};

} // namespace zdm
