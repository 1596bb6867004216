// The frame's size on the page. At whole multiples it is drawn as the desktop window draws it:
// the largest whole multiple of 640 x 480 that fits, in the screen's own pixels, or the whole
// frame scaled down where even one does not fit. Filling, it is as large as the page allows:
// scaled up by the next whole multiple, pixel for pixel, then smoothly down to the size, so
// that it stays sharp. Filling is the default where the primary pointer is coarse (a phone, a
// tablet); the player's choice is kept in the site's storage.
'use strict';

(function () {
  var kFrameWidth = 640;
  var kFrameHeight = 480;
  var kSetting = 'skarmo-fill';
  var canvas = document.getElementById('screen');
  var view = document.getElementById('view');
  var stage = document.getElementById('stage');
  var frame = document.getElementById('frame');
  var fillButton = document.getElementById('fill');
  var coarse = window.matchMedia('(pointer: coarse)');

  // Storage may be refused (a private window, blocked cookies): the setting then lasts as long
  // as the page.
  var chosen = null;
  try {
    chosen = window.localStorage.getItem(kSetting);
  } catch (error) {
    chosen = null;
  }
  function filling() {
    return chosen === null ? coarse.matches : chosen === 'yes';
  }

  function drawView() {
    if (!view.hidden) {
      var context = view.getContext('2d', {alpha: false});
      context.imageSmoothingEnabled = false;
      context.drawImage(canvas, 0, 0, view.width, view.height);
    }
  }

  function layOut() {
    // The pad and the tools stand where the frame leaves room: below it where the page is
    // narrower than the frame, beside it elsewhere.
    stage.classList.toggle('tall', window.innerWidth * kFrameHeight <=
                                       window.innerHeight * kFrameWidth);
    var fill = filling();
    fillButton.setAttribute('aria-pressed', String(fill));
    var ratio = window.devicePixelRatio || 1;
    var areaWidth = Math.floor(frame.clientWidth * ratio);
    var areaHeight = Math.floor(frame.clientHeight * ratio);
    var fit = Math.min(areaWidth / kFrameWidth, areaHeight / kFrameHeight);
    var scale = fill || fit < 1 ? fit : Math.floor(fit);
    var width = Math.max(1, Math.min(areaWidth, Math.round(kFrameWidth * scale)));
    var height = Math.max(1, Math.min(areaHeight, Math.round(kFrameHeight * scale)));
    var whole = Math.ceil(scale);
    canvas.classList.toggle('reduced', scale < 1);
    canvas.style.width = view.style.width = width / ratio + 'px';
    canvas.style.height = view.style.height = height / ratio + 'px';
    view.hidden = scale <= 1 || scale === whole;
    if (!view.hidden && view.width !== kFrameWidth * whole) {
      view.width = kFrameWidth * whole;
      view.height = kFrameHeight * whole;
    }
    drawView();
  }

  fillButton.addEventListener('click', function () {
    chosen = filling() ? 'no' : 'yes';
    try {
      window.localStorage.setItem(kSetting, chosen);
    } catch (error) {
      // Kept for this page only.
    }
    layOut();
  });

  Module.presented.push(drawView);
  window.addEventListener('resize', layOut);
  coarse.addEventListener('change', layOut);
  // The pad's showing or hiding changes the frame's room.
  new ResizeObserver(layOut).observe(frame);
  layOut();
})();
