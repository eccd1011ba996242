// The shared test library needs a translation unit of its own; the game is linked in whole.
