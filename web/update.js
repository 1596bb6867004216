// The service worker that keeps the site for offline use, and the notice that a new version is
// ready: the page goes on with the build it started with until the player asks for the new
// one, which then takes over and the page reloads, so that it never runs files of two builds.
'use strict';

(function () {
  if (!('serviceWorker' in navigator)) {
    return;
  }
  var notice = document.getElementById('update');

  function offer(worker) {
    notice.hidden = false;
    document.getElementById('update-reload').onclick = function () {
      worker.postMessage('take-over');
    };
  }

  // A worker that is installed while another controls the page is a new version waiting.
  function watch(registration) {
    if (registration.waiting && navigator.serviceWorker.controller) {
      offer(registration.waiting);
    }
    registration.addEventListener('updatefound', function () {
      var worker = registration.installing;
      worker.addEventListener('statechange', function () {
        if (worker.state === 'installed' && navigator.serviceWorker.controller) {
          offer(worker);
        }
      });
    });
  }

  var controlled = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener('controllerchange', function () {
    // The first visit's worker takes the page without a reload; a new version's reloads it.
    if (controlled) {
      window.location.reload();
    }
    controlled = true;
  });
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('service-worker.js').then(watch).catch(function () {});
  });
})();
