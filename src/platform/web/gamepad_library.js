// The browser's side of the pads (web_gamepads.cpp): the Gamepad API, looked at only while the
// page has been told of a connected pad.
'use strict';

mergeInto(LibraryManager.library, {
  $SkarmoPads__deps: ['$SkarmoWeb'],
  $SkarmoPads__postset: 'SkarmoPads.listen();',
  $SkarmoPads: {
    connected: 0,
    // Whether anything was held at the last reading: a press after none tells the page.
    active: false,
    // The standard layout's button for each PadButton, in its order: A, B, X, Y, Back, the
    // left shoulder, and the D-pad's up, down, left and right.
    buttons: [0, 1, 2, 3, 8, 4, 12, 13, 14, 15],
    listen: function () {
      if (typeof window === 'undefined') {
        return;
      }
      window.addEventListener('gamepadconnected', function () {
        SkarmoPads.connected += 1;
        // A wait for a key starts reading the pad at once.
        if (SkarmoWeb.wake) {
          SkarmoWeb.wake();
        }
      });
      window.addEventListener('gamepaddisconnected', function () {
        SkarmoPads.connected = Math.max(0, SkarmoPads.connected - 1);
      });
    },
  },

  skarmo_web_read_pads__deps: ['$SkarmoPads'],
  skarmo_web_read_pads: function (stick) {
    if (SkarmoPads.connected === 0 || !navigator.getGamepads) {
      return -1;
    }
    var held = 0;
    var x = 0;
    var y = 0;
    var pads = navigator.getGamepads();
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      // Another layout's buttons could mean anything.
      if (!pad || !pad.connected || pad.mapping !== 'standard') {
        continue;
      }
      SkarmoPads.buttons.forEach(function (index, bit) {
        if (pad.buttons[index] && pad.buttons[index].pressed) {
          held |= 1 << bit;
        }
      });
      var padX = pad.axes[0] || 0;
      var padY = pad.axes[1] || 0;
      if (Math.hypot(padX, padY) > Math.hypot(x, y)) {
        x = padX;
        y = padY;
      }
    }
    HEAPF64[stick >> 3] = x;
    HEAPF64[(stick >> 3) + 1] = y;
    var active = held !== 0 || Math.hypot(x, y) > 0.25;
    if (active && !SkarmoPads.active) {
      document.dispatchEvent(new CustomEvent('skarmo-pad-used'));
    }
    SkarmoPads.active = active;
    return held;
  },
});
