// The page's settings: high contrast, which the site remembers and hands to the game as its
// option, among the page's other controls. Loaded after page.js and before skarmo.js.
'use strict';

(function () {
  var kHighContrastKey = 'skarmo-high-contrast';

  function stored() {
    try {
      return window.localStorage.getItem(kHighContrastKey) === 'on';
    } catch (error) {
      return false;
    }
  }

  var settings = document.createElement('aside');
  settings.id = 'settings';
  settings.setAttribute('aria-label', 'Settings');
  var label = document.createElement('label');
  var box = document.createElement('input');
  box.type = 'checkbox';
  box.id = 'high-contrast';
  box.checked = stored();
  label.appendChild(box);
  label.appendChild(document.createTextNode(' High contrast'));
  label.title = 'Restarts the game in colours that stand at 7:1 or more against black';
  settings.appendChild(label);
  // Beside or below the frame.
  document.getElementById('tools').appendChild(settings);
  box.addEventListener('change', function () {
    try {
      window.localStorage.setItem(kHighContrastKey, box.checked ? 'on' : 'off');
    } catch (error) {
      return;
    }
    window.location.reload();
  });

  Module['arguments'] = box.checked ? ['--high-contrast'] : [];
})();
