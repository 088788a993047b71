#pragma once

// Waits until the click and the chime of the audio object have loaded (or failed to): a load
// still running when the program ends is left behind by Qt's sample loader.
void waitForSoundsToLoad();
