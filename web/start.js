// The start of the game as the player sees it: a loading line until the first frame, and where
// the game cannot start, one sentence on the page that says what happened and what to do.
'use strict';

(function () {
  var line = document.getElementById('start');
  var kNoWebAssembly = 'Skarmo cannot start: this browser does not run WebAssembly. Use a ' +
                       'current Firefox, Chrome, Edge or Safari, with WebAssembly turned on.';
  var kPolicy = 'Skarmo cannot start: this site\'s Content-Security-Policy forbids WebAssembly. ' +
                'Its host must allow \'wasm-unsafe-eval\' in script-src.';
  var kStopped = 'Skarmo stopped on an error it cannot recover from. Reload the page to start ' +
                 'again.';
  var started = false;
  var failed = false;

  function notLoaded(file) {
    return 'Skarmo cannot start: its file ' + file + ' did not load. Check the connection and ' +
           'reload the page.';
  }

  function fail(sentence) {
    if (!failed) {
      failed = true;
      line.textContent = sentence;
      line.classList.add('failed');
      line.hidden = false;
    }
  }

  Module.presented.push(function () {
    if (!started) {
      started = true;
      line.hidden = !failed;
    }
  });
  if (typeof WebAssembly !== 'object') {
    fail(kNoWebAssembly);
  }
  window.addEventListener('error', function (event) {
    var target = event.target;
    if (target && target.tagName === 'SCRIPT') {
      fail(notLoaded(target.src.split('/').pop()));
    }
  }, true);
  document.addEventListener('securitypolicyviolation', function (event) {
    if (/^script-src/.test(event.effectiveDirective)) {
      fail(kPolicy);
    }
  });
  // The game's own account of why it stopped, which names the file or the policy.
  Module.onAbort = function (what) {
    var reason = String(what);
    if (/Content Security Policy|unsafe-eval|allowed source/i.test(reason)) {
      fail(kPolicy);
    } else if (!started && /wasm/i.test(reason)) {
      fail(notLoaded('skarmo.wasm'));
    } else {
      fail(kStopped);
    }
  };
})();
