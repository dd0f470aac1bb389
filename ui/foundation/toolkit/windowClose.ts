// Closing the window (its close button, Ctrl+Q): the host holds the close and
// asks the page, which answers "close", or "wait" while the user is asked and
// then the user's choice. Without an answer the host closes after a short wait.
import { confirmed, UNSAVED_QUESTION } from './dialogs';
import { invoke } from './host';
import { onHostEvent } from './hostEvents';
import { modalEditsUnsaved } from './modal.svelte';
import { screenEditsUnsaved } from './router';

type CloseAnswer = 'wait' | 'close' | 'stay';

function answer(choice: CloseAnswer): void {
  // A host that cannot be reached closes the window by itself.
  invoke('close_window', { answer: choice }).catch(() => {});
}

/** Answers the host's close requests for as long as the page runs; returns the unsubscribe. */
export function answerWindowClose(): () => void {
  return onHostEvent('close-requested', () => {
    if (!screenEditsUnsaved() && !modalEditsUnsaved()) return answer('close');
    // Sent before the question, which holds the page until it is answered.
    answer('wait');
    answer(confirmed(UNSAVED_QUESTION) ? 'close' : 'stay');
  });
}
