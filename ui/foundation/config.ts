/** Where the payment page sends the user back; fixed when the page is built. */
export const BILLING_RETURN_URL: string = __VELMAR_BILLING_RETURN_URL__;
