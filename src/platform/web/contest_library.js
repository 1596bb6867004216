// The contest's requests of the game, handed to the page's contest.js, whose answer comes back
// as lines once its promise settles.
mergeInto(LibraryManager.library, {
  $SkarmoContest: {answer: ''},

  skarmo_web_contest_request__deps: ['$SkarmoContest'],
  skarmo_web_contest_request: function (turn, letter) {
    return Asyncify.handleSleep(function (wakeUp) {
      var asked = Module['contestRequest'];
      var sent = asked ? asked(turn, letter === 0 ? '' : String.fromCharCode(letter)) :
                         Promise.resolve('refused\nthis page has no contest');
      sent.catch(function (error) {
        return 'lost\n' + error;
      }).then(function (text) {
        SkarmoContest.answer = text;
        wakeUp(lengthBytesUTF8(text));
      });
    });
  },

  skarmo_web_contest_answer__deps: ['$SkarmoContest'],
  skarmo_web_contest_answer: function (text, size) {
    stringToUTF8(SkarmoContest.answer, text, size);
  },
});
