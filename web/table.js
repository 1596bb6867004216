// What becomes of the high-score table in this browser: the page asks the browser to keep the
// site's storage for good, and where the table is not kept, says so in one line beside the
// frame.
'use strict';

(function () {
  var line = document.getElementById('table-note');
  var kUntilClosed = ' The high-score table lasts only while this page is open.';
  var kLines = {
    'unkept': 'This browser keeps nothing for the site.' + kUntilClosed,
    'refused': 'The browser\'s storage for the site could not be read: what it holds is left ' +
               'as it was, and this page saves no score.',
    'slow': 'The browser\'s storage did not answer in time.' + kUntilClosed,
    'cleared': 'The site\'s stored data was cleared: the high-score table starts again.',
    'not-read': 'The stored high-score table could not be read: this game\'s score was not ' +
                'saved, and the stored table is left as it was.',
    'no-turn': 'Another page of the site held the high-score table too long: this game\'s ' +
               'score was not saved.',
    'save-failed': 'The high-score table could not be saved: ',
  };

  function saveFailure(cause) {
    return kLines['save-failed'] + (cause === 'QuotaExceededError' ?
        'the browser\'s storage for the site is full.' : (cause || 'the browser refused it') + '.');
  }

  document.addEventListener('skarmo-table', function (event) {
    var what = event.detail.what;
    line.textContent = what === 'save-failed' ? saveFailure(event.detail.cause) : kLines[what];
    line.hidden = false;
  });

  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().catch(function () {});
  }
})();
