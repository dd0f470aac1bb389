/// <reference types="svelte" />
/// <reference types="vite/client" />

/** Set at build time from VELMAR_BILLING_RETURN_URL. */
declare const __VELMAR_BILLING_RETURN_URL__: string;

/** The host's script message handler: takes JSON text, answers JSON text. */
interface VelmarMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

interface Window {
  webkit?: { messageHandlers?: { velmar?: VelmarMessageHandler } };
}
