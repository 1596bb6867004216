// The game's cues through Web Audio, and the setting that turns them on, which the site
// remembers; off until the player asks. The game hands each turn's samples to play().
(function () {
  'use strict';

  var kSoundKey = 'skarmo-sound';
  var context = null;
  var playing = null;
  // The context is suspended a second after the last sound, so that the browser's audio
  // thread rests between turns.
  var resting = null;

  function stored() {
    try {
      return window.localStorage.getItem(kSoundKey) === 'on';
    } catch (error) {
      return false;
    }
  }

  var label = document.createElement('label');
  var box = document.createElement('input');
  box.type = 'checkbox';
  box.id = 'sound';
  box.checked = stored();
  label.appendChild(box);
  label.appendChild(document.createTextNode(' Sounds'));
  label.title =
      'Short sounds for each turn, placed left or right where the robots are, higher the nearer';
  document.getElementById('settings').appendChild(label);
  box.addEventListener('change', function () {
    try {
      window.localStorage.setItem(kSoundKey, box.checked ? 'on' : 'off');
    } catch (error) {
      // Kept for this visit only.
    }
  });

  window.skarmoSound = {
    on: function () {
      return box.checked;
    },
    // Plays the two channels at once, in place of whatever of the last sound still plays.
    // No samples stop it.
    play: function (left, right, rate) {
      window.clearTimeout(resting);
      if (playing) {
        playing.stop();
        playing = null;
      }
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context || left.length === 0) {
        return;
      }
      if (!context) {
        context = new Context();
      }
      if (context.state === 'suspended') {
        context.resume();
      }
      var buffer = context.createBuffer(2, left.length, rate);
      buffer.copyToChannel(left, 0);
      buffer.copyToChannel(right, 1);
      var source = context.createBufferSource();
      playing = source;
      source.addEventListener('ended', function () {
        if (playing === source) {
          resting = window.setTimeout(function () {
            context.suspend();
          }, 1000);
        }
      });
      playing.buffer = buffer;
      playing.connect(context.destination);
      playing.start();
    },
  };
})();
