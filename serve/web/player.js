// The study player: speed with the pitch kept, skips, A-B repeat, keys, and each recording's position kept
// in this browser. Nothing here is fetched from anywhere but this page's server.
'use strict';

(() => {
  const audio = document.getElementById('audio');
  const speed = document.getElementById('speed');
  const speedValue = document.getElementById('speed-value');
  const abState = document.getElementById('ab-state');
  const playButton = document.getElementById('play');
  const store = window.localStorage;
  const key = (name) => 'kanorive:' + name;
  let current = null;  // the list item playing
  let pointA = null;
  let pointB = null;
  let lastSaved = 0;

  const clock = (seconds) => {
    const s = Math.max(0, Math.floor(seconds));
    const h = Math.floor(s / 3600);
    const m = Math.floor((s % 3600) / 60);
    const rest = String(s % 60).padStart(2, '0');
    return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${rest}` : `${m}:${rest}`;
  };

  const savePosition = () => {
    if (!current || !Number.isFinite(audio.currentTime)) return;
    store.setItem(key('pos:' + current.dataset.id), String(audio.currentTime));
    lastSaved = Date.now();
  };

  const setRate = (rate) => {
    const r = Math.min(2, Math.max(0.5, Math.round(rate * 100) / 100));
    audio.preservesPitch = true;
    audio.mozPreservesPitch = true;
    audio.webkitPreservesPitch = true;
    audio.playbackRate = r;
    audio.defaultPlaybackRate = r;
    speed.value = String(r);
    speedValue.textContent = r.toFixed(2) + '×';
    store.setItem(key('rate'), String(r));
  };

  const showRepeat = () => {
    document.getElementById('mark-a').classList.toggle('on', pointA !== null);
    document.getElementById('mark-b').classList.toggle('on', pointB !== null);
    abState.textContent = pointA === null ? '' :
      `A ${clock(pointA)}` + (pointB === null ? '' : ` – B ${clock(pointB)}`);
  };

  const clearRepeat = () => { pointA = null; pointB = null; showRepeat(); };

  const select = (item, play) => {
    if (current === item) {
      if (play) audio.play();
      return;
    }
    savePosition();
    if (current) current.classList.remove('playing');
    current = item;
    item.classList.add('playing');
    clearRepeat();
    store.setItem(key('last'), item.dataset.id);
    if (item.dataset.series) store.setItem(key('last-series'), item.dataset.series);
    document.getElementById('now-title').textContent = item.querySelector('.title').textContent;
    const sub = item.querySelector('.sub');
    document.getElementById('now-sub').textContent = sub ? sub.textContent : '';
    const art = document.getElementById('now-art');
    art.hidden = !item.dataset.art;
    if (item.dataset.art) art.src = item.dataset.art;
    const saved = parseFloat(store.getItem(key('pos:' + item.dataset.id)) || '0');
    audio.src = item.dataset.src;
    audio.addEventListener('loadedmetadata', () => {
      if (saved > 0 && saved < audio.duration - 1) audio.currentTime = saved;
      setRate(parseFloat(speed.value));
    }, { once: true });
    if (play) audio.play().catch(() => {});
  };

  const skip = (seconds) => {
    if (!current) return;
    const end = Number.isFinite(audio.duration) ? audio.duration : Infinity;
    audio.currentTime = Math.min(end, Math.max(0, audio.currentTime + seconds));
  };

  const markA = () => { if (current) { pointA = audio.currentTime; pointB = null; showRepeat(); } };
  const markB = () => {
    if (current && pointA !== null && audio.currentTime > pointA) {
      pointB = audio.currentTime;
      audio.currentTime = pointA;
      showRepeat();
    }
  };
  const togglePlay = () => { if (!current) return; if (audio.paused) audio.play(); else audio.pause(); };

  // A series' list is fetched when it is first opened, so that the page stays small on a phone.
  const openSeries = async (section) => {
    const link = section.querySelector('.open');
    const list = section.querySelector('.list');
    if (!list.dataset.loaded) {
      const answer = await fetch(link.dataset.list);
      if (!answer.ok) throw new Error('HTTP ' + answer.status);
      const parsed = new DOMParser().parseFromString(`<ul>${await answer.text()}</ul>`, 'text/html');
      list.replaceChildren(...parsed.body.firstChild.children);
      list.dataset.loaded = '1';
    }
    list.hidden = false;
    link.setAttribute('aria-expanded', 'true');
  };
  const toggleSeries = (section) => {
    const list = section.querySelector('.list');
    if (list.dataset.loaded && !list.hidden) {
      list.hidden = true;
      section.querySelector('.open').setAttribute('aria-expanded', 'false');
      return Promise.resolve();
    }
    return openSeries(section);
  };

  document.addEventListener('click', (event) => {
    const open = event.target.closest('.series .open');
    if (open) {
      event.preventDefault();
      toggleSeries(open.closest('.series')).catch(() => { window.location.href = open.href; });
      return;
    }
    const pick = event.target.closest('.rec .pick');
    if (pick) select(pick.closest('.rec'), true);
  });
  document.querySelectorAll('[data-skip]').forEach((button) => {
    button.addEventListener('click', () => skip(parseFloat(button.dataset.skip)));
  });
  playButton.addEventListener('click', togglePlay);
  document.getElementById('mark-a').addEventListener('click', markA);
  document.getElementById('mark-b').addEventListener('click', markB);
  document.getElementById('clear-ab').addEventListener('click', clearRepeat);
  speed.addEventListener('input', () => setRate(parseFloat(speed.value)));

  audio.addEventListener('timeupdate', () => {
    if (pointA !== null && pointB !== null && audio.currentTime >= pointB) audio.currentTime = pointA;
    if (Date.now() - lastSaved > 1000) savePosition();
  });
  audio.addEventListener('play', () => { playButton.textContent = '❚❚'; });
  audio.addEventListener('pause', () => { playButton.textContent = '▶'; savePosition(); });
  audio.addEventListener('seeked', savePosition);
  audio.addEventListener('ended', () => {
    if (current) store.removeItem(key('pos:' + current.dataset.id));
  });
  window.addEventListener('pagehide', savePosition);

  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement || event.ctrlKey || event.metaKey || event.altKey) return;
    const step = event.shiftKey ? 30 : 10;
    const actions = {
      ' ': togglePlay, k: togglePlay,
      ArrowLeft: () => skip(-step), j: () => skip(-10),
      ArrowRight: () => skip(step), l: () => skip(10),
      '[': () => setRate(audio.playbackRate - 0.1), ']': () => setRate(audio.playbackRate + 0.1),
      a: markA, A: markA, b: markB, B: markB, Escape: clearRepeat,
    };
    const action = actions[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  });

  setRate(parseFloat(store.getItem(key('rate')) || '1'));
  // The last recording played is picked again, its series opened when the page does not show it yet.
  const resume = async () => {
    const last = store.getItem(key('last'));
    if (!last) return;
    const find = () => document.querySelector(`.rec[data-id="${CSS.escape(last)}"]`);
    if (!find()) {
      const series = store.getItem(key('last-series'));
      const section = series && document.querySelector(`.series[data-series="${CSS.escape(series)}"]`);
      if (section) await openSeries(section).catch(() => {});
    }
    const item = find();
    if (item) select(item, false);
  };
  resume();
})();
