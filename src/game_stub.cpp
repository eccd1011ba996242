// Game-side translation unit kept so the game library is never empty.
