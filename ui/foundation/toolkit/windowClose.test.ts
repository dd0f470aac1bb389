import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emitHostEvent, installFakeHost, type FakeHost } from '../testing/fakeHost';
import { Modal } from './modal.svelte';
import { guardLeaving } from './router';
import { answerWindowClose } from './windowClose';

const QUESTION = 'Есть несохранённые изменения. Уйти без сохранения?';

let host: FakeHost;
let stop: () => void;
const cleanups: (() => void)[] = [];

beforeEach(() => {
  host = installFakeHost({ close_window: () => null });
  stop = answerWindowClose();
});

afterEach(() => {
  stop();
  cleanups.splice(0).forEach((cleanup) => cleanup());
  vi.restoreAllMocks();
});

const answers = () => host.callsOf('close_window').map((call) => call.args.answer);

describe('closing the window', () => {
  it.each([
    ['nothing edited', () => {}, true, [], ['close']],
    ['a card edited, the user keeps it', () => cleanups.push(guardLeaving(() => true)), false, [QUESTION], ['wait', 'stay']],
    ['a card edited, the user leaves', () => cleanups.push(guardLeaving(() => true)), true, [QUESTION], ['wait', 'close']],
    [
      'a modal edited, the user keeps it',
      () => {
        const modal = new Modal({ name: '' });
        modal.show({ name: 'a' });
        modal.form.name = 'b';
        cleanups.push(() => ((modal.form.name = 'a'), modal.close()));
      },
      false,
      [QUESTION],
      ['wait', 'stay'],
    ],
    [
      'a modal opened and closed again',
      () => {
        const modal = new Modal({ name: '' });
        modal.show({ name: 'a' });
        modal.close();
      },
      false,
      [],
      ['close'],
    ],
  ])('%s', (_name, prepare, answer, asked, sent) => {
    prepare();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(answer);
    emitHostEvent('close-requested', {});
    expect(confirm.mock.calls).toEqual(asked.map((question) => [question]));
    expect(answers()).toEqual(sent);
  });

  it('tells the host to wait before the question holds the page', () => {
    cleanups.push(guardLeaving(() => true));
    const seenWhenAsked: unknown[][] = [];
    vi.spyOn(window, 'confirm').mockImplementation(() => {
      seenWhenAsked.push(answers());
      return false;
    });
    emitHostEvent('close-requested', {});
    expect(seenWhenAsked).toEqual([['wait']]);
  });
});
