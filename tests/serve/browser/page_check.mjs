// Plays the library's page in Debian's headless chromium as a listener would, on a phone-sized screen, and
// prints what it saw as JSON: node page_check.mjs MODULES URL SCREENSHOT
import { createRequire } from 'node:module';

const [modules, url, screenshot] = process.argv.slice(2);
const puppeteer = createRequire(modules + '/')('puppeteer-core');
const result = {};
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: 'new',
  args: ['--headless=new', '--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio',
         '--no-first-run', '--disable-gpu'],
});
const timeout = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
try {
  const page = await browser.newPage();
  // A phone's line, not loopback's: at loopback speed chromium may have read the whole file before the seek,
  // and then rightly asks for no range at all.
  const devtools = await page.target().createCDPSession();
  await devtools.send('Network.enable');
  await devtools.send('Network.emulateNetworkConditions',
    { offline: false, latency: 20, downloadThroughput: 256 * 1024, uploadThroughput: -1 });
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const requests = [];
  page.on('request', (request) => {
    if (request.url().includes('/audio/')) {
      requests.push({ at: Date.now(), url: request.url(), range: request.headers().range || '' });
    }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url, { waitUntil: 'load' });
  result.titles = await page.$$eval('.newest .rec .title', (nodes) => nodes.map((n) => n.textContent));
  result.series = await page.$$eval('.series h2', (nodes) => nodes.map((n) => n.firstChild.textContent.trim()));
  result.qrCodes = await page.$$eval('.feed-card img.qr', (nodes) => nodes.length);
  result.language = await page.$eval('html', (n) => n.lang);
  result.loopbackAdvice = await page.$eval('.feeds .loopback', (n) => n.textContent).catch(() => '');
  result.seriesItemsBeforeOpening = await page.$$eval('.series .rec', (nodes) => nodes.length);

  // The first series opens its own list, fetched when asked.
  await page.click('.series .open');
  await page.waitForSelector('.series .list:not([hidden]) .rec', { timeout: 10000 });
  result.seriesTitles = await page.$$eval('.series .list .rec .title', (nodes) => nodes.map((n) => n.textContent));

  // The first recording of the first series plays, and its time goes on.
  await page.click('.series .list .rec .pick');
  await page.waitForFunction(() => document.getElementById('audio').currentTime > 1.0, { timeout: 20000 });
  result.played = await page.$eval('#audio', (a) => a.currentTime);

  // The speed control sets the rate with the pitch kept.
  await page.$eval('#speed', (input) => { input.value = '1.5'; input.dispatchEvent(new Event('input')); });
  result.rate = await page.$eval('#audio', (a) => ({ rate: a.playbackRate, pitch: a.preservesPitch }));
  await page.keyboard.press(']');
  result.rateAfterKey = await page.$eval('#audio', (a) => a.playbackRate);

  // A seek far ahead asks for the bytes there.
  const seekedAt = Date.now();
  await page.$eval('#audio', (a) => { a.currentTime = a.duration * 0.8; });
  await page.waitForFunction(() => !document.getElementById('audio').seeking, { timeout: 20000 });
  await timeout(500);
  result.rangesAfterSeek = requests.filter((r) => r.at >= seekedAt && /^bytes=[1-9]/.test(r.range)).map((r) => r.range);
  result.allRanges = requests.map((r) => r.range);

  // The position is kept: the page opened again resumes there.
  await page.$eval('#audio', (a) => a.pause());
  const position = await page.$eval('#audio', (a) => a.currentTime);
  result.positionBefore = position;
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('audio').currentTime > 1, { timeout: 20000 });
  result.positionAfter = await page.$eval('#audio', (a) => a.currentTime);
  result.titleAfter = await page.$eval('#now-title', (n) => n.textContent);
  result.rateRemembered = await page.$eval('#speed-value', (n) => n.textContent);
  await page.screenshot({ path: screenshot });

  // A browser in Japanese gets the page in Japanese, the same player working.
  const japanese = await browser.newPage();
  japanese.on('pageerror', (error) => errors.push(String(error)));
  await japanese.setExtraHTTPHeaders({ 'Accept-Language': 'ja-JP,ja;q=0.9' });
  await japanese.goto(url, { waitUntil: 'load' });
  result.japanese = await japanese.evaluate(() => ({
    language: document.documentElement.lang,
    speed: document.querySelector('label[for=speed]').textContent,
    feeds: document.querySelector('.feeds h2').textContent,
    titleResumed: document.getElementById('now-title').textContent,
  }));
  result.pageErrors = errors;
} catch (error) {
  result.error = String(error);
} finally {
  await browser.close();
}
console.log(JSON.stringify(result));
