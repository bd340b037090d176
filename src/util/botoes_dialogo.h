#pragma once
// The push buttons of a modal dialog as its users know them: none is a default button, so
// Enter never presses one the focus is not on; and a button reached by its mnemonic (Alt +
// underlined letter) first takes the focus, so the field being left runs its focus-loss
// treatment (lookup, rounding, totals) before the button acts.

class QWidget;

// Applies both to every push button that `dialogo` holds now.
void PreparaBotoesDialogo(QWidget *dialogo);
