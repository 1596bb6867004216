// The browser's side of the web backend's sounds: each cue's samples handed to the page's
// sound.js, which plays them when the player has turned sounds on.
'use strict';

mergeInto(LibraryManager.library, {
  skarmo_web_play_sound: function (samples, frames, rate) {
    var sound = window.skarmoSound;
    if (!sound || !sound.on()) {
      return;
    }
    var left = new Float32Array(frames);
    var right = new Float32Array(frames);
    var at = samples >> 1;
    for (var i = 0; i < frames; ++i) {
      left[i] = HEAP16[at + 2 * i] / 32768;
      right[i] = HEAP16[at + 2 * i + 1] / 32768;
    }
    sound.play(left, right, rate);
  },
});
