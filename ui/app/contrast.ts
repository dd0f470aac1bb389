// The desktop's high-contrast theme on the root element, where the stylesheet
// switches to its high-contrast tokens. The host marks the root before the
// page starts; a theme changed while the program runs arrives as an event.

import { onHostEvent } from '../foundation';

/** Follows `contrast {high}` until the returned function is called. */
export function followDesktopContrast(): () => void {
  return onHostEvent<{ high?: unknown }>('contrast', (detail) => {
    if (detail?.high === true) document.documentElement.dataset.contrast = 'more';
    else if (detail?.high === false) delete document.documentElement.dataset.contrast;
  });
}
