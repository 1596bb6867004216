// Screenshots for people to look at: written only where SKARMO_WEB_SHOTS names a folder.
import {mkdirSync} from 'node:fs';
import path from 'node:path';

export async function shoot(page, name) {
  const folder = process.env.SKARMO_WEB_SHOTS;
  if (folder) {
    mkdirSync(folder, {recursive: true});
    await page.screenshot({path: path.join(folder, `${name}.png`)});
  }
}
