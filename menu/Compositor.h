#pragma once

// Whether the desktop composes windows with their per-pixel alpha. On X11 that takes a
// compositing manager; without one, a translucent window shows its transparent pixels black.
// Other platforms are taken to compose.
bool CompositorRunning();
