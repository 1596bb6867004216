// The high-score table as the browser keeps it, read by the tests past the game.
import {reference} from './harness.mjs';
import {firstDifference} from './screen.mjs';

// The table as IndexedDB keeps it for the working folder: its lines, or null where none is
// stored. IndexedDB's own open is `window.__realOpen` where a test has replaced it.
export function storedTable(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opening = (window.__realOpen || indexedDB.open).call(indexedDB, '/skarmo');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve(null);
        return;
      }
      const reading = db.transaction('FILE_DATA').objectStore('FILE_DATA')
          .get('/skarmo/shiscore.dat');
      reading.onerror = () => reject(reading.error);
      reading.onsuccess = () => {
        db.close();
        const entry = reading.result;
        resolve(entry ? new TextDecoder('latin1').decode(entry.contents).split('\r\n')
            .filter(Boolean) : null);
      };
    };
  }));
}

export async function startGame(game) {
  await game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');
  await game.press('a');
  await game.waitForState('board');
}
